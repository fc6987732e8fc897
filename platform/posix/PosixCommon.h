// Helpers shared by the files of the POSIX backend; nothing above platform/ sees them.
//
// What may go here: conversions between the library's UTF-16 Windows-form paths
// and native byte paths, and the one errno-to-Win32 mapping. System headers stay
// in the .cpp files.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace quarn::platform::posix {

// Codes of the Win32 numbering that only this backend produces.
constexpr ErrorCode kErrorGenFailure = 31;
constexpr ErrorCode kErrorBadNetPath = 53;
constexpr ErrorCode kErrorFileTooLarge = 223;
constexpr ErrorCode kErrorIoDevice = 1117;
// An errno with no Win32 counterpart travels as this bit (the "customer" bit of
// Win32 codes) plus the errno, so that SystemErrorText can still name it.
constexpr ErrorCode kErrnoFlag = 0x20000000u;

// Registers `fd`, which this backend opened itself without a path (a file that
// has no name), as a handle of `access` and `share` bits taking part in share
// checks as one of OpenFile does. kInvalidHandle when the descriptor cannot be queried.
Handle AdoptOpened(int fd, std::uint32_t access, std::uint32_t share);
// True when a handle of this process has `native` open without sharing
// deletion, so that deleting it is refused as Windows refuses it.
bool DeletionRefused(const std::string& native);

// `result` in the form QueryFileStatus gives.
void FillFileStatus(const struct stat& result, FileStatus* status);

// UTF-8 <-> UTF-16 with U+FFFD for malformed input and for lone surrogates.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// The native form of a Windows-form path: every backslash becomes a slash.
// Refused with a code: an embedded NUL or a lone surrogate (kErrorInvalidName,
// since the native path could name another file), a drive-letter path
// (kErrorPathNotFound: no drive exists here), a UNC path (kErrorBadNetPath: no
// share is known here), an empty path (kErrorPathNotFound).
// A VerbatimPath passes as it is, only NULs and lone surrogates refused.
ErrorCode ToNativePath(const std::u16string& path, std::string* native);
// The prefix of a VerbatimPath.
constexpr char16_t kVerbatimPrefix[] = u"\\\\?\\";
bool IsVerbatim(const std::u16string& path);
// "/home/u" => "\home\u".
std::u16string ToWindowsPath(const std::string& native);

// The Win32 code for `error` (an errno value) where no path gives more context.
ErrorCode FromErrno(int error);
// The Win32 code for `error` met on `native`: ENOENT is 2 when the parent
// directory exists and 3 otherwise; EEXIST is 183 for a directory operation and
// 80 otherwise.
ErrorCode FromErrno(int error, const std::string& native, bool directoryOperation);

}  // namespace quarn::platform::posix
