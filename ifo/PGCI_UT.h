// PGCI_UT: the menu program chain information unit table of the video manager
// (VMGM_PGCI_UT) or of a title set (VTSM_PGCI_UT). Kept as read (big-endian);
// read only to tell whether the menu's program chains play any cell.
//
// File layout: an 8-byte header and one 8-byte search pointer per language
// unit; each unit is a program chain information table of the same layout as
// VTS_PGCIT, at its offset from the first byte of PGCI_UT.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ifo/VTS_PGCIT.h"

class IfoReader;

struct PGCI_UT_Header {
  std::uint8_t language_unit_count[2];
  std::uint8_t reserved_2[2];
  std::uint8_t last_byte[4];  // not examined
};
static_assert(sizeof(PGCI_UT_Header) == 8, "PGCI_UT header is 8 bytes");

struct PGCI_LU_SearchPointer {
  std::uint8_t language_code[2];  // ISO 639 letters, such as "en"
  std::uint8_t language_code_extension[1];
  std::uint8_t menu_existence[1];  // one bit per kind of menu (root, title, audio, ...); not examined
  std::uint8_t unit_offset[4];     // byte position of the unit, from the first byte of PGCI_UT
};
static_assert(sizeof(PGCI_LU_SearchPointer) == 8, "language unit search pointer is 8 bytes");

struct PGCI_LU {
  PGCI_LU_SearchPointer search_pointer;
  // Several search pointers may name one unit; it is read once, at its first
  // pointer, and the others share it.
  std::shared_ptr<const VTS_PGCIT> unit;
};

struct PGCI_UT {
  PGCI_UT_Header header;
  std::vector<PGCI_LU> language_units;  // in search-pointer order
};

// Reads the table at sector `sector`: header, search pointers, then each
// distinct language unit (by its position) as ReadVTS_PGCIT reads a table.
// Only size failures.
std::unique_ptr<PGCI_UT> ReadPGCI_UT(IfoReader& in, std::uint32_t sector);

// The program chains of a menu, and those of them that name a cell (a cell
// count that is not 0): what tells a menu that plays video from one of
// commands only. Each distinct language unit counts once, whatever number of
// search pointers name it; a chain that two pointers of one unit name counts
// twice, as a player reaches it twice.
struct MenuChainCount {
  std::uint64_t chains = 0;
  std::uint64_t chainsWithCells = 0;
};
// The counts of `table`; 0 and 0 for a null table.
MenuChainCount CountMenuChains(const PGCI_UT* table);
