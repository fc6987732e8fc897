#include "tools/Json.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace videodvd_tool {

std::string JsonString(const std::string& text) {
  // Printable ASCII other than the quote and the backslash is written as it
  // stands, by nlohmann::json too; most paths are such text, and a plan prints
  // hundreds of them, so they skip making a json value each.
  const bool plain =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (plain) return '"' + text + '"';
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace videodvd_tool
