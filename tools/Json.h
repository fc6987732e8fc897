// A minimal JSON writer: enough for the tool's one object, always valid JSON
// (strings escaped per RFC 8259, invalid UTF-8 replaced by U+FFFD).
#pragma once

#include <cstdint>
#include <string>

namespace videodvd_tool {

// `text` as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

}  // namespace videodvd_tool
