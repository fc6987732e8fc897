// Names as a terminal, a table or an XML file can show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace videodvd_tool {

// `text` (UTF-8) with every control character and every byte that is not part
// of valid UTF-8 written as an escape: "\n", "\r", "\t", or "\x01" style for the
// rest. A name with a newline would otherwise start a new row of the plan
// table, an escape sequence in a name would drive the terminal that shows the
// message, and XML cannot hold such characters at all, not even as references.
// The C1 controls (U+0080 to U+009F, which some terminals obey as ESC
// sequences) are written as their two bytes, DEL as "\x7f". What comes out is
// printable, so that escaping it again leaves it as it is.
//   "VTS\n1" => "VTS\\n1"      "a\x01" => "a\\x01"      "été" => "été"
//   "\x1b[31m" => "\\x1b[31m"   "\xc2\x9b" => "\\xc2\\x9b"
std::string Printable(const std::string& text);

// `word` as one word of a POSIX shell command that a person may copy from a
// message: as it is when no shell reads any of its characters specially, else
// in single quotes; one that holds what Printable escapes in the $'...' form
// (bash, zsh, ksh and POSIX.1-2024 shells) with those bytes as \xHH, so that
// the command names the file and the message carries no raw control character.
//   "a.iso" => "a.iso"    "my disc.iso" => "'my disc.iso'"    "a\x1b.iso" => "$'a\\x1b.iso'"
std::string ShellWord(const std::string& word);

// The length of the valid UTF-8 sequence that starts at `text[i]` (1 for
// ASCII), or 0 when none does: a byte out of place, a sequence cut short, an
// overlong form, a surrogate or a value past U+10FFFF.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i);

// A sentence the library hands out through a buffer: `describe(buffer,
// capacity)` copies what fits and returns the whole length, so the length is
// asked first and the sentence copied whole.
template <class Describe>
std::string LibraryText(Describe describe) {
  std::string text(describe(nullptr, 0), '\0');
  describe(text.data(), static_cast<std::uint32_t>(text.size() + 1));
  return text;
}

}  // namespace videodvd_tool
