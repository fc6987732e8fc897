#include "tools/Json.h"

#include <nlohmann/json.hpp>

namespace videodvd_tool {

std::string JsonString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace videodvd_tool
