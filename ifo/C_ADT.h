// C_ADT: the cell address table of a title set's video objects: an 8-byte
// header and 12-byte cell entries. Kept as read (big-endian); no field is examined.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IfoReader;

struct C_ADT_Header {
  std::uint8_t vob_count[2];  // the reader reads this many cell entries
  std::uint8_t reserved_2[2];
  std::uint8_t last_byte[4];  // not used
};
static_assert(sizeof(C_ADT_Header) == 8, "C_ADT header is 8 bytes");

struct CellAddress {
  std::uint8_t vob_id[2];
  std::uint8_t cell_id[1];
  std::uint8_t reserved_3[1];
  std::uint8_t cell_start_sector[4];  // sector, from the first sector of the title VOBs
  std::uint8_t cell_last_sector[4];   // sector, likewise
};
static_assert(sizeof(CellAddress) == 12, "cell address entry is 12 bytes");

struct C_ADT {
  C_ADT_Header header;
  std::vector<CellAddress> cells;
};

// Reads the table at sector `sector`: the header, then vob_count entries. Only size failures.
std::unique_ptr<C_ADT> ReadC_ADT(IfoReader& in, std::uint32_t sector);
// Reads the table at sector `sector` with every entry its last_byte holds (a
// title set has far more cells than video objects). Only size failures.
std::unique_ptr<C_ADT> ReadAllCellAddresses(IfoReader& in, std::uint32_t sector);
