// TT_SRPT: the title search pointer table of the video manager, an 8-byte
// header and one 12-byte entry per title, kept as read (big-endian).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IfoReader;

struct TT_SRPT_Header {
  std::uint8_t title_count[2];
  std::uint8_t reserved_2[2];
  std::uint8_t last_byte[4];  // byte address of the table's last byte, from its first byte
};
static_assert(sizeof(TT_SRPT_Header) == 8, "TT_SRPT header is 8 bytes");

// One title of the disc.
struct TitleEntry {
  std::uint8_t playback_type[1];
  std::uint8_t angle_count[1];
  std::uint8_t chapter_count[2];  // parts of title
  std::uint8_t parental_mask[2];
  std::uint8_t title_set_number[1];        // title set that holds the title
  std::uint8_t title_set_title_number[1];  // the title's number within that title set
  std::uint8_t title_set_start_sector[4];  // sector of the title set, from the first sector of VIDEO_TS.IFO
};
static_assert(sizeof(TitleEntry) == 12, "TT_SRPT entry is 12 bytes");

struct TT_SRPT {
  TT_SRPT_Header header;
  std::vector<TitleEntry> titles;  // in title order
};

// Reads the table at sector `sector`: the header, all title_count entries, then
// the checks (so a count that runs past the file is a size error first).
std::unique_ptr<TT_SRPT> ReadTT_SRPT(IfoReader& in, std::uint32_t sector);
