// The sizes of the recordable DVD media, in 2048-byte sectors: what an image
// must fit, and how much layer 0 of a blank dual-layer disc usually holds (a
// drive reports the real figure for the disc in hand). Constants only.
#pragma once

#include <cstdint>

namespace quarn::burner {

constexpr std::uint64_t kDvdMinusRSectors = 2298496;
constexpr std::uint64_t kDvdPlusRSectors = 2295104;
// The rewritable discs hold what their write-once kinds hold.
constexpr std::uint64_t kDvdMinusRwSectors = kDvdMinusRSectors;
constexpr std::uint64_t kDvdPlusRwSectors = kDvdPlusRSectors;
constexpr std::uint64_t kDvdMinusRDlSectors = 4171712;
constexpr std::uint64_t kDvdPlusRDlSectors = 4173824;
// Half of a DVD-R DL, rounded down to a 16-sector block.
constexpr std::uint64_t kDvdMinusRDlLayer0Sectors = kDvdMinusRDlSectors / 2 / 16 * 16;
constexpr std::uint64_t kDvdPlusRDlLayer0Sectors = 2086912;
// The most a single-layer disc of any kind holds: an image larger than this
// needs two layers.
constexpr std::uint64_t kSingleLayerSectors = kDvdMinusRSectors;

}  // namespace quarn::burner
