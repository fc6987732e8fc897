#include "tools/Text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace videodvd_tool {

std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

namespace {

// The length of the character at `text[i]` when it may be shown as it is (a
// printable ASCII character, or valid UTF-8 that is no C1 control); 0 when it
// must be escaped.
std::size_t ShownLength(const std::string& text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return c >= 0x20 && c < 0x7F ? 1 : 0;
  const std::size_t length = Utf8SequenceLength(text, i);
  const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
  return c1 ? 0 : length;
}

void AppendHex(std::string* out, unsigned char c) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", c);
  *out += escape;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = ShownLength(text, i); length > 0) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    // A C1 control is escaped as its two bytes, which are valid UTF-8 together.
    const std::size_t bytes = Utf8SequenceLength(text, i) == 2 ? 2 : 1;
    for (std::size_t k = 0; k < bytes; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          AppendHex(&out, c);
      }
    }
    i += bytes;
  }
  return out;
}

std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (const char c : word) {
    plain =
        plain && c != '\0' && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:=@%", c) != nullptr);
  }
  if (plain) return word;
  if (Printable(word) == word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string quoted = "$'";
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t length = ShownLength(word, i);
    if (length == 0) {
      AppendHex(&quoted, static_cast<unsigned char>(word[i++]));
    } else if (word[i] == '\'' || word[i] == '\\') {
      quoted += '\\';
      quoted += word[i++];
    } else {
      quoted.append(word, i, length);
      i += length;
    }
  }
  return quoted + "'";
}

}  // namespace videodvd_tool
