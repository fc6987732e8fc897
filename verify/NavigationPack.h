// What every VOBU starts with on a DVD-Video disc, as a pure test of one sector.
#pragma once

#include <cstdint>

namespace quarn::verify {

// True when the 2048-byte sector at `sector` starts as every VOBU starts: an
// MPEG-2 pack header, a system header, then the private stream 2 packet of the
// presentation control information (substream 0).
bool IsNavigationPack(const std::uint8_t* sector);

}  // namespace quarn::verify
