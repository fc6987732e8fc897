// VOBU_ADMAP: the video object unit address map of a title set: a 4-byte
// last_byte, then one 4-byte start sector per video object unit. Kept as read
// (big-endian); the entries are not examined.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IfoReader;

struct VOBU_Address {
  std::uint8_t vobu_start_sector[4];  // sector, from the first sector of the title VOBs
};
static_assert(sizeof(VOBU_Address) == 4, "VOBU address entry is 4 bytes");

struct VOBU_ADMAP {
  std::uint8_t last_byte[4];  // byte address of the map's last byte, from its first byte
  std::vector<VOBU_Address> entries;
};

// Reads the map at sector `sector`: last_byte, its check, then (last_byte - 3) / 4 entries.
std::unique_ptr<VOBU_ADMAP> ReadVOBU_ADMAP(IfoReader& in, std::uint32_t sector);
