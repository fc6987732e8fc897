#include "fileaccess/TextConversion.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

constexpr int kEncodingUtf8 = 2;

// True when the first `length` units of `text` are all ASCII, which UTF-8 and
// UTF-16 hold unit for unit: the paths the layout looks up and most source
// paths then need no converter.
template <typename Unit>
bool IsAscii(const Unit* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i])) >= 0x80) return false;
  }
  return true;
}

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
  const std::size_t length = std::strlen(text);
  if (IsAscii(text, length)) return std::u16string(text, text + length);
  return ToWide(text, static_cast<int>(length), kEncodingUtf8);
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
  const std::size_t length = std::char_traits<char16_t>::length(text);
  if (IsAscii(text, length)) return std::string(text, text + length);
  return ToUtf8(text, static_cast<int>(length));
}
