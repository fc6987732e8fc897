// JSON strings for the tool's output, through nlohmann::json: always valid
// JSON (escaped per RFC 8259, invalid UTF-8 replaced by U+FFFD). The objects
// around them are written by hand, so that the separators stay those the
// README shows ({"a": 1, "b": 2}), which nlohmann's compact form does not write.
#pragma once

#include <cstdint>
#include <string>

namespace videodvd_tool {

// `text` as a JSON string literal, quotes included. DEL and the C1 controls
// (U+0080 to U+009F), which RFC 8259 lets stand as they are but a terminal may
// obey, are escaped too (\u007f, \u009b), so that no raw control character
// reaches whoever shows the output.
std::string JsonString(const std::string& text);

// The object any --json prints for a usage error: {"ok": false, "exit": 2,
// "message": "why"}, with its newline.
std::string UsageJson(const std::string& message);

}  // namespace videodvd_tool
