#include "tools/Json.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace videodvd_tool {

std::string JsonString(const std::string& text) {
  // Printable ASCII other than the quote and the backslash is written as it
  // stands, by nlohmann::json too; most paths are such text, and a plan prints
  // hundreds of them, so they skip making a json value each.
  const bool plain =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (plain) return '"' + text + '"';
  const std::string dumped = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // What is left raw: DEL, and C1 controls as 0xC2 and a byte below 0xA0 (0xC2 only ever leads a sequence).
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto c = static_cast<unsigned char>(dumped[i]);
    const bool c1 = c == 0xC2 && i + 1 < dumped.size() && static_cast<unsigned char>(dumped[i + 1]) < 0xA0;
    if (c != 0x7F && !c1) {
      out += dumped[i];
      continue;
    }
    const unsigned code = c1 ? static_cast<unsigned char>(dumped[++i]) : c;
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
  }
  return out;
}

std::string UsageJson(const std::string& message) {
  return "{\"ok\": false, \"exit\": 2, \"message\": " + JsonString(message) + "}\n";
}

}  // namespace videodvd_tool
