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

// The fields of a navigation pack that tie it to its place among the video
// object units: its own block number in the presentation control information
// (PCI) and in the data search information (DSI), the unit's end, the ids of
// its cell, and the search links to other units. Block numbers count sectors
// from the first sector of the video objects the pack belongs to; ends and
// links count sectors from the pack itself.
struct NavigationPackFields {
  std::uint32_t pciBlock = 0;    // PCI nv_pck_lbn
  std::uint32_t dsiBlock = 0;    // DSI nv_pck_lbn
  std::uint32_t unitEnd = 0;     // vobu_ea: the unit's last sector, from the pack
  std::uint16_t vobId = 0;       // vobu_vob_idn
  std::uint8_t cellId = 0;       // vobu_c_idn
  std::uint16_t interleave = 0;  // the interleaved unit flags; 0 outside an interleaved block
  // The search links as written: the low 30 bits count sectors from the pack
  // (forward for nextVideo, forward and next, backward for the others);
  // kNoUnitLink there names no unit.
  std::uint32_t nextVideo = 0;
  std::uint32_t forward[19] = {};
  std::uint32_t next = 0;
  std::uint32_t previous = 0;
  std::uint32_t backward[19] = {};
  std::uint32_t previousVideo = 0;
};

// The low 30 bits of a search link that names no unit (the cell's end, or no video).
constexpr std::uint32_t kNoUnitLink = 0x3FFFFFFF;

// Reads the fields of the navigation pack at `sector` (2048 bytes, for which
// IsNavigationPack is true): the PCI packet where IsNavigationPack finds it,
// the DSI packet (private stream 2, substream byte 0x01) right after it.
// False, `*fields` unchanged, when the DSI packet is not there whole.
bool ReadNavigationPackFields(const std::uint8_t* sector, NavigationPackFields* fields);
