#include "tools/Media.h"

namespace videodvd_tool {

std::uint64_t MediumBytes(Medium medium) { return medium == Medium::Dvd9 ? kDvd9Bytes : kDvd5Bytes; }

const char* MediumName(Medium medium) { return medium == Medium::Dvd9 ? "DVD-9" : "DVD-5"; }

std::string Thousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

std::string MediumOverflow(std::uint64_t imageBytes, Medium medium) {
  const std::uint64_t capacity = MediumBytes(medium);
  if (imageBytes <= capacity) return {};
  return "the image (" + Thousands(imageBytes) + " bytes) will not fit a " + MediumName(medium) + " (" +
         Thousands(capacity) + " bytes)";
}

}  // namespace videodvd_tool
