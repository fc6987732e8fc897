// The navigation-pack test: every video object unit (VOBU) of a DVD-Video
// disc begins with a navigation pack, the sector from which a player reads the
// unit's presentation control information. A VOBU address map that names any
// other sector sends a player to bytes it cannot start from.
#pragma once

#include <cstdint>

// True when the 2048 bytes at `sector` start as a navigation pack does: an
// MPEG-2 pack header (start code 0x000001BA, the '01' marker of MPEG-2), a
// system header (0x000001BB) after the pack header's stuffing, then the private
// stream 2 packet (0x000001BF) of the presentation control information, whose
// substream byte is 0x00. Every position read lies inside the sector, whatever
// its length fields say. False for a null pointer.
bool IsNavigationPack(const std::uint8_t* sector);
