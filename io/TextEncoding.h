// Code-page conversion for the layers above the support layer.
//
// The support layer is the only way up from the platform; these forward to the
// platform's converter unchanged (two-pass form, no options), so callers above
// it never name the platform.
#pragma once

#include <cstdint>

namespace quarn::io {

using CodePage = std::uint32_t;
constexpr CodePage kCodePageUtf8 = 65001;

// The system's ANSI code page (on POSIX: the character set of the current locale).
CodePage AnsiCodePage();

// With `out` null: the length of the result; otherwise the number of units
// written into `out` (of `outLength` units). A `length` of -1 converts up to and
// including the terminating zero. Malformed input is replaced, never reported.
int MultiByteToWide(CodePage codePage, const char* text, int length, char16_t* out, int outLength);
int WideToMultiByte(CodePage codePage, const char16_t* text, int length, char* out, int outLength);

}  // namespace quarn::io
