// The text conversions of the data-disc library: UTF-8 (what callers give) to
// UTF-16 (what the file systems record and the platform layer takes) and back,
// and the quoting every sentence of the library shares.
#pragma once

#include <string>

namespace quarn::datadisc {

// Strict UTF-8 to UTF-16: false on malformed input (an overlong form, a
// surrogate, a cut sequence), so that a name is never recorded differently
// from what the caller gave. "é" => u"\u00e9"; "bad\xff" => false.
[[nodiscard]] bool DecodeUtf8(const std::string& text, std::u16string* out);
// UTF-16 to UTF-8; a lone surrogate is written as its own three bytes.
std::string EncodeUtf8(const std::u16string& text);

namespace failure {

// "\"text\"".
std::string Quote(const std::string& text);

}  // namespace failure

}  // namespace quarn::datadisc
