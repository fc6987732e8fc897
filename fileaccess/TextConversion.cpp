#include "fileaccess/TextConversion.h"

#include <cstring>

namespace {

constexpr int kEncodingUtf8 = 2;

}  // namespace

quarn::io::CodePage CodePageOf(int encoding) {
  return encoding == kEncodingUtf8 ? quarn::io::kCodePageUtf8 : quarn::io::AnsiCodePage();
}

std::u16string ToWide(const char* text, int length, int encoding) {
  const quarn::io::CodePage codePage = CodePageOf(encoding);
  const int size = quarn::io::MultiByteToWide(codePage, text, length, nullptr, 0);
  if (size <= 0) return std::u16string();
  std::u16string result(static_cast<std::size_t>(size), u'\0');
  const int written = quarn::io::MultiByteToWide(codePage, text, length, result.data(), size);
  result.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  // With -1 the converter counted the terminator; it is not part of the text.
  if (length == -1 && !result.empty()) result.pop_back();
  return result;
}

std::u16string ToWide(const char* text) {
  if (text == nullptr) return std::u16string();
  return ToWide(text, static_cast<int>(std::strlen(text)), kEncodingUtf8);
}

std::string ToUtf8(const char16_t* text, int length) {
  const quarn::io::CodePage codePage = quarn::io::kCodePageUtf8;
  const int size = quarn::io::WideToMultiByte(codePage, text, length, nullptr, 0);
  if (size <= 0) return std::string();
  std::string result(static_cast<std::size_t>(size), '\0');
  const int written = quarn::io::WideToMultiByte(codePage, text, length, result.data(), size);
  result.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  if (length == -1 && !result.empty()) result.pop_back();
  return result;
}

std::string ToUtf8(const char16_t* text) {
  if (text == nullptr) return std::string();
  return ToUtf8(text, static_cast<int>(std::char_traits<char16_t>::length(text)));
}
