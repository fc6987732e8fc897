// The recordable media an image may be meant for, and whether it fits: what
// `image` refuses and `check` warns about before a disc image fills a disk.
#pragma once

#include <cstdint>
#include <string>

namespace videodvd_tool {

enum class Medium { Dvd5, Dvd9 };

constexpr std::uint64_t kDvd5Bytes = 4700372992;  // single-layer DVD±R
constexpr std::uint64_t kDvd9Bytes = 8543666176;  // dual-layer DVD+R DL
constexpr Medium kLargestMedium = Medium::Dvd9;

std::uint64_t MediumBytes(Medium medium);
// "DVD-5", "DVD-9".
const char* MediumName(Medium medium);

// "the image (5,000,000,000 bytes) will not fit a DVD-5 (4,700,372,992 bytes)",
// or "" when `imageBytes` fits `medium`.
std::string MediumOverflow(std::uint64_t imageBytes, Medium medium);

// 1234567 => "1,234,567".
std::string Thousands(std::uint64_t value);

}  // namespace videodvd_tool
