// VTS_PTT_SRPT: the part-of-title search pointer table of a title set. For
// every title, its chapters as (program chain, program) pairs. Kept as read
// (big-endian); read for its checks only.
//
// File layout: an 8-byte header, title_count 4-byte offsets (each the byte
// offset of a title's entry list from the table's first byte), then the 4-byte
// entries of all titles, title after title.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IfoReader;

struct VTS_PTT_SRPT_Header {
  std::uint8_t title_count[2];
  std::uint8_t reserved_2[2];
  std::uint8_t last_byte[4];  // byte address of the table's last byte, from its first byte
};
static_assert(sizeof(VTS_PTT_SRPT_Header) == 8, "VTS_PTT_SRPT header is 8 bytes");

// One part of title (chapter).
struct PTT_Entry {
  std::uint8_t pgc_number[2];      // program chain of the chapter
  std::uint8_t program_number[2];  // program where it starts; only the low byte, [1], is examined
};
static_assert(sizeof(PTT_Entry) == 4, "part-of-title entry is 4 bytes");

struct PTT_Title {
  std::uint8_t ptt_offset[4];  // as stored
  std::vector<PTT_Entry> entries;
};

struct VTS_PTT_SRPT {
  VTS_PTT_SRPT_Header header;
  std::vector<PTT_Title> titles;  // in title order
};

// Reads the table at sector `sector`. Each title's list length comes from the
// offsets (the last one from last_byte); the entries are read back to back
// after the offsets, with no further seek, and checked one by one.
std::unique_ptr<VTS_PTT_SRPT> ReadVTS_PTT_SRPT(IfoReader& in, std::uint32_t sector);
