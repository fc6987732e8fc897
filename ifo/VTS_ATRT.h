// VTS_ATRT: the title set attribute table of the video manager: an 8-byte
// header, one 4-byte offset per title set, and the 776-byte VTS_ATR records that
// the offsets address. Kept as read (big-endian); read for its checks only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IfoReader;

struct VTS_ATRT_Header {
  std::uint8_t title_set_count[2];
  std::uint8_t reserved_2[2];
  std::uint8_t last_byte[4];  // not examined
};
static_assert(sizeof(VTS_ATRT_Header) == 8, "VTS_ATRT header is 8 bytes");

// One title set's attributes; vts_attributes is laid out as bytes 0x100 to
// 0x3FF of that title set's VTSI_MAT.
struct VTS_ATR {
  std::uint8_t last_byte[4];
  std::uint8_t vts_category[4];
  std::uint8_t vts_attributes[768];
};
static_assert(sizeof(VTS_ATR) == 776, "VTS_ATR is 776 bytes");

// Byte offset of one VTS_ATR record, from the table's first byte.
struct VTS_ATR_Offset {
  std::uint8_t offset[4];
};
static_assert(sizeof(VTS_ATR_Offset) == 4, "VTS_ATRT offset is 4 bytes");

struct VTS_ATRT {
  VTS_ATRT_Header header;
  std::vector<VTS_ATR_Offset> vts_atr_offsets;  // one per title set
  std::vector<VTS_ATR> records;                 // in the order of the offsets
};

// Reads the table at sector `sector`: header, count check, offsets, then one record per offset.
std::unique_ptr<VTS_ATRT> ReadVTS_ATRT(IfoReader& in, std::uint32_t sector);
