// Shared helpers of the Win32 backend: the system header with the options this
// backend wants, and the conversions between the library's UTF-16 strings and the
// system's wide strings.
//
// What may go here: what more than one file of platform/win32 needs. Nothing
// outside platform/win32 includes this header.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The system header names its A/W pairs by macros that would rename the
// operations of platform/Platform.h declared with the same names.
#undef CreateDirectory
#undef DeleteFile
#undef GetCurrentDirectory
#undef GetTempFileName
#undef GetTempPath
#undef RemoveDirectory

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace quarn::platform::win32 {

// wchar_t is a 16-bit code unit on Windows, so UTF-16 text passes the boundary as it is.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must be a UTF-16 code unit");

inline const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline const wchar_t* AsWide(const std::u16string& text) { return AsWide(text.c_str()); }
inline wchar_t* AsWide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline std::u16string FromWide(const wchar_t* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }
inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// A path the system can be handed: a zero code unit inside the string would cut
// it short and name another file, so such a path is refused instead.
inline bool IsPassablePath(const std::u16string& path) { return path.find(u'\0') == std::u16string::npos; }

inline HANDLE ToHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
inline Handle FromHandle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

inline std::uint64_t FromFileTime(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME ToFileTime(std::uint64_t time) {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(time & 0xffffffffu);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

// The calling thread's last error, as the platform's error code.
inline ErrorCode LastError() { return static_cast<ErrorCode>(::GetLastError()); }

// Paths as the system is handed them (Paths.cpp).
//
// The file functions take a path in the ordinary form only up to MAX_PATH units
// (CreateDirectoryW less, leaving room for an 8.3 name); longer ones only in the
// extended form, "\\?\C:\..." or "\\?\UNC\server\share\...", which reaches
// 32,767 units and which the system passes on with no rule applied: no slash as
// a separator, no "." or "..", no device names, no dot or space dropped at the
// end of a name.

// "\\?\..." or "\??\...": a path that the system takes exactly as it is written.
bool IsExtendedPath(const std::u16string& path);
// "\\.\...": a path in the namespace of devices ("\\.\NUL", "\\.\COM1").
bool IsDevicePath(const std::u16string& path);
// The absolute form of `path` by the system's rules (GetFullPathNameW, with a
// buffer as large as it asks for): "a\..\b" in "C:\x" => "C:\x\b", "C:\x\CON" =>
// "\\.\CON", "C:\x\a." => "C:\x\a".
ErrorCode FullPath(const std::u16string& path, std::u16string* full);
// An absolute path in the extended form: "C:\x" => "\\?\C:\x", "\\server\share\x"
// => "\\?\UNC\server\share\x". A path already extended stays as it is.
std::u16string ExtendedPath(const std::u16string& full);
// The form of `path` to hand a file function: `path` itself unless its absolute
// form is too long for the ordinary form, and then that absolute form extended,
// so that a long path names what it would name if it were short. Fails with
// kErrorInvalidName for a path holding a zero unit (IsPassablePath) and with
// kErrorFilenameExcedRange for one longer than the system takes (32,767 units).
ErrorCode SystemPath(const std::u16string& path, std::u16string* system);
// The path that reaches the entry `name` of the folder `folder` (ending in a
// separator): `folder` + `name`, unless the system's rules would take that
// path for something else (a device's name such as CON or NUL, which names the
// device in every folder; a final dot or space, which is dropped), and then its
// extended form, which keeps the name as it is.
std::u16string EntryPath(const std::u16string& folder, const std::u16string& name);

}  // namespace quarn::platform::win32
