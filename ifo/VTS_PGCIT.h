// VTS_PGCIT: the program chain information table of a title set. Kept as read
// (big-endian); read completely for its size checks only, no value is examined.
//
// File layout: an 8-byte header, pgc_count 8-byte search pointers, and the
// program chains they address. A chain (PGC) is a 236-byte header and up to four
// parts, each at an offset from the chain's first byte (0: absent): the command
// table, the program map, the cell playback list and the cell position list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IfoReader;

struct VTS_PGCIT_Header {
  std::uint8_t pgc_count[2];
  std::uint8_t reserved_2[2];
  std::uint8_t last_byte[4];  // not examined
};
static_assert(sizeof(VTS_PGCIT_Header) == 8, "VTS_PGCIT header is 8 bytes");

struct PGC_SearchPointer {
  std::uint8_t pgc_category[4];  // not examined
  std::uint8_t pgc_offset[4];    // byte position of the chain, from the first byte of VTS_PGCIT
};
static_assert(sizeof(PGC_SearchPointer) == 8, "program chain search pointer is 8 bytes");

struct PGC_Header {
  std::uint8_t reserved_00[2];
  std::uint8_t program_count[1];  // entries of the program map
  std::uint8_t cell_count[1];     // entries of the cell playback and cell position lists
  std::uint8_t playback_time[4];
  std::uint8_t prohibited_user_operations[4];
  std::uint8_t audio_stream_control[16];        // 8 entries of 2 bytes
  std::uint8_t subpicture_stream_control[128];  // 32 entries of 4 bytes
  std::uint8_t next_pgc_number[2];
  std::uint8_t previous_pgc_number[2];
  std::uint8_t goup_pgc_number[2];
  std::uint8_t still_time[1];
  std::uint8_t playback_mode[1];
  std::uint8_t palette[64];              // 16 entries of 4 bytes
  std::uint8_t command_table_offset[2];  // bytes from the chain's first byte; 0: absent
  std::uint8_t program_map_offset[2];    // likewise
  std::uint8_t cell_playback_offset[2];  // likewise
  std::uint8_t cell_position_offset[2];  // likewise
};
static_assert(sizeof(PGC_Header) == 236, "program chain header is 236 bytes");
static_assert(offsetof(PGC_Header, next_pgc_number) == 0x9C, "program chain header layout");
static_assert(offsetof(PGC_Header, command_table_offset) == 0xE4, "program chain header layout");

struct PGC_CommandTableHeader {
  std::uint8_t pre_command_count[2];
  std::uint8_t post_command_count[2];
  std::uint8_t cell_command_count[2];
  std::uint8_t last_byte[2];  // not examined
};
static_assert(sizeof(PGC_CommandTableHeader) == 8, "command table header is 8 bytes");

struct PGC_Command {
  std::uint8_t bytes[8];
};
static_assert(sizeof(PGC_Command) == 8, "navigation command is 8 bytes");

struct PGC_CommandTable {
  PGC_CommandTableHeader header;
  std::vector<PGC_Command> pre_commands;
  std::vector<PGC_Command> post_commands;
  std::vector<PGC_Command> cell_commands;
};

struct PGC_CellPlayback {
  std::uint8_t cell_category[4];
  std::uint8_t playback_time[4];
  std::uint8_t first_vobu_start_sector[4];
  std::uint8_t first_ilvu_end_sector[4];
  std::uint8_t last_vobu_start_sector[4];
  std::uint8_t last_vobu_end_sector[4];
};
static_assert(sizeof(PGC_CellPlayback) == 24, "cell playback entry is 24 bytes");

struct PGC_CellPosition {
  std::uint8_t vob_id[2];
  std::uint8_t reserved_2[1];
  std::uint8_t cell_id[1];
};
static_assert(sizeof(PGC_CellPosition) == 4, "cell position entry is 4 bytes");

struct PGC {
  PGC_Header header;
  std::vector<PGC_CommandTable> command_tables;  // none, or the one command table
  std::vector<std::uint8_t> program_map;         // entry cell number of each program
  std::vector<PGC_CellPlayback> cell_playback;
  std::vector<PGC_CellPosition> cell_position;
};

struct PGC_Item {
  PGC_SearchPointer search_pointer;
  // Several search pointers may name one chain; it is read once, at its first
  // pointer, and the others share it.
  std::shared_ptr<const PGC> pgc;
};

struct VTS_PGCIT {
  VTS_PGCIT_Header header;
  std::vector<PGC_Item> items;  // in search-pointer order
};

// Reads one program chain at byte position `position` with every part its
// offsets name (the video manager's first-play chain stands alone so). Only
// size failures.
std::unique_ptr<PGC> ReadPGC(IfoReader& in, std::uint64_t position);

// Reads the table at byte position `position`: header, search pointers, then
// each distinct chain (by its position) with every part its offsets name. Only
// size failures.
std::unique_ptr<VTS_PGCIT> ReadVTS_PGCIT(IfoReader& in, std::uint64_t position);
