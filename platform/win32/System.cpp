// Win32 backend: error texts, time and the time zone, code pages and case mapping.
#include <ctype.h>
#include <wctype.h>

#include "platform/win32/Win32.h"

namespace quarn::platform {

std::u16string SystemErrorText(ErrorCode code) {
  // The system's default language (LANG_NEUTRAL, SUBLANG_SYS_DEFAULT).
  constexpr DWORD kSystemDefaultLanguage = 0x800;
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, kSystemDefaultLanguage, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string result;
  if (length != 0 && text != nullptr) result = win32::FromWide(text, length);
  if (text != nullptr) ::LocalFree(text);
  return result;
}

std::uint64_t GetSystemTimeAsFileTime() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return win32::FromFileTime(now);
}

std::int64_t LocalOffsetAt(std::uint64_t fileTime) {
  const FILETIME universal = win32::ToFileTime(fileTime);
  FILETIME local;
  if (!::FileTimeToLocalFileTime(&universal, &local)) return 0;
  // Unsigned subtraction wraps, so a local time before the universal one gives
  // the negative offset.
  return static_cast<std::int64_t>(win32::FromFileTime(local) - fileTime);
}

CodePage AnsiCodePage() { return static_cast<CodePage>(::GetACP()); }

int MultiByteToWide(CodePage codePage, const char* text, int length, char16_t* out, int outLength) {
  if (out == nullptr) outLength = 0;
  return ::MultiByteToWideChar(codePage, 0, text, length, win32::AsWide(out), outLength);
}

int WideToMultiByte(CodePage codePage, const char16_t* text, int length, char* out, int outLength) {
  if (out == nullptr) outLength = 0;
  return ::WideCharToMultiByte(codePage, 0, win32::AsWide(text), length, out, outLength, nullptr, nullptr);
}

char16_t ToUpperWide(char16_t c) { return static_cast<char16_t>(::towupper(static_cast<wint_t>(c))); }

char ToUpperNarrow(char c) { return static_cast<char>(::toupper(static_cast<unsigned char>(c))); }

}  // namespace quarn::platform
