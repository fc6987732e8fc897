// Text conversion at the data-disc boundary.
//
// Inside the library every text is UTF-16; the data-disc library takes and
// gives UTF-8. ToWide turns the names and source paths nodes report into UTF-16,
// ToUtf8 turns the paths the library looks up ("/VIDEO_TS.IFO") into UTF-8.
// Both run the platform's converter twice (length, then conversion) without
// options: malformed input is replaced (U+FFFD), never reported, and no
// conversion fails; the worst case is an empty string. A null text gives an
// empty string.
#pragma once

#include <string>

#include "io/TextEncoding.h"

// Encoding 2 selects UTF-8; every other value selects the system's ANSI code page
// (on POSIX the character set of the current locale).
quarn::io::CodePage CodePageOf(int encoding);

// `length` bytes of `text` in the code page of `encoding`; -1 converts up to the
// terminating zero, which is not part of the result.
std::u16string ToWide(const char* text, int length, int encoding);
// The UTF-8 bytes of `text` up to its terminating zero: the form used for every
// data-disc string.
std::u16string ToWide(const char* text);

// `length` code units of `text` as UTF-8; -1 as above.
std::string ToUtf8(const char16_t* text, int length);
// The code units of `text` up to its terminating zero as UTF-8.
std::string ToUtf8(const char16_t* text);
