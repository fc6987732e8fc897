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

}  // namespace quarn::platform::win32
