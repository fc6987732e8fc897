// The recordable media an image may be meant for, and whether it fits: what
// `image` refuses and `check` warns about before a disc image fills a disk.
// Dual-layer media also say how much layer 0 holds by default: the figure a
// blank disc of that kind usually reports (a drive reports the real one, which
// --layer0-sectors gives).
#pragma once

#include <cstdint>
#include <string>

#include "quarn/burner/Media.h"

namespace videodvd_tool {

enum class Medium { Dvd5, Dvd9, DvdMinusR, DvdPlusR, DvdMinusRw, DvdPlusRw, DvdMinusRDl, DvdPlusRDl };

struct MediumInfo {
  Medium medium;
  const char* option;           // as --media takes it: "dvd+r-dl"
  const char* name;             // as messages name it: "DVD+R DL"
  std::uint64_t sectors;        // 2048-byte sectors the medium holds
  std::uint64_t layer0Sectors;  // what layer 0 holds by default; 0 for a single-layer medium
};

// In sectors of 2048 bytes.
using quarn::burner::kDvdMinusRDlLayer0Sectors;
using quarn::burner::kDvdMinusRDlSectors;
using quarn::burner::kDvdMinusRSectors;
using quarn::burner::kDvdMinusRwSectors;
using quarn::burner::kDvdPlusRDlLayer0Sectors;
using quarn::burner::kDvdPlusRDlSectors;
using quarn::burner::kDvdPlusRSectors;
using quarn::burner::kDvdPlusRwSectors;

constexpr std::uint64_t kDvd5Bytes = kDvdPlusRSectors * 2048;  // single-layer DVD±R: 4,700,372,992
constexpr Medium kLargestMedium = Medium::Dvd9;

const MediumInfo& InfoOf(Medium medium);
// "dvd+r-dl" (or "DVD+R-DL": case does not matter) => Medium::DvdPlusRDl; false
// for a name no medium has.
bool ParseMedium(const std::string& option, Medium* medium);
// "dvd5, dvd9, dvd-r, dvd+r, dvd-rw, dvd+rw, dvd-r-dl or dvd+r-dl".
std::string MediumOptions();
bool IsDualLayer(Medium medium);

// The medium of the MMC profile a drive reports for its disc (0x2b: DVD+R DL,
// 0x1b: DVD+R, 0x11: DVD-R, ...); false for a profile that is no recordable
// DVD of these kinds (a pseudo-drive's, a CD's, a BD's).
bool MediumOfProfile(int profile, Medium* medium);

std::uint64_t MediumBytes(Medium medium);
// "DVD-5", "DVD-9", "DVD+R DL", ...
const char* MediumName(Medium medium);

// "the image (5,000,000,000 bytes) will not fit a DVD-5 (4,700,372,992 bytes)",
// or "" when `imageBytes` fits `medium`.
std::string MediumOverflow(std::uint64_t imageBytes, Medium medium);

// 1234567 => "1,234,567".
std::string Thousands(std::uint64_t value);

}  // namespace videodvd_tool
