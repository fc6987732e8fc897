#include "ifo/VTS_PGCIT.h"

#include <map>

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"

namespace {

template <typename Entry>
void ReadEntries(IfoReader& in, std::size_t count, std::vector<Entry>& list) {
  for (std::size_t i = 0; i < count; ++i) {
    Entry entry{};
    in.ReadItem(entry);
    list.push_back(entry);
  }
}

}  // namespace

// Each part is reached by its own seek from the chain's start, so parts may lie
// in any order. A part with no entries is still sought.
std::unique_ptr<PGC> ReadPGC(IfoReader& in, std::uint64_t position) {
  auto pgc = std::make_unique<PGC>();
  in.Seek(position);
  in.ReadItem(pgc->header);
  const PGC_Header& header = pgc->header;

  if (const std::uint16_t offset = FromBigEndian16(header.command_table_offset)) {
    in.Seek(position + offset);
    PGC_CommandTable commands;
    in.ReadItem(commands.header);
    ReadEntries(in, FromBigEndian16(commands.header.pre_command_count), commands.pre_commands);
    ReadEntries(in, FromBigEndian16(commands.header.post_command_count), commands.post_commands);
    ReadEntries(in, FromBigEndian16(commands.header.cell_command_count), commands.cell_commands);
    pgc->command_tables.push_back(std::move(commands));
  }
  if (const std::uint16_t offset = FromBigEndian16(header.program_map_offset)) {
    in.Seek(position + offset);
    ReadEntries(in, header.program_count[0], pgc->program_map);
  }
  if (const std::uint16_t offset = FromBigEndian16(header.cell_playback_offset)) {
    in.Seek(position + offset);
    ReadEntries(in, header.cell_count[0], pgc->cell_playback);
  }
  if (const std::uint16_t offset = FromBigEndian16(header.cell_position_offset)) {
    in.Seek(position + offset);
    ReadEntries(in, header.cell_count[0], pgc->cell_position);
  }
  return pgc;
}

std::unique_ptr<VTS_PGCIT> ReadVTS_PGCIT(IfoReader& in, std::uint64_t position) {
  auto table = std::make_unique<VTS_PGCIT>();
  in.Seek(position);
  in.ReadItem(table->header);
  const std::uint16_t pgcCount = FromBigEndian16(table->header.pgc_count);
  for (std::uint16_t i = 0; i < pgcCount; ++i) {
    PGC_Item item;
    in.ReadItem(item.search_pointer);
    table->items.push_back(std::move(item));
  }
  // A chain's bytes do not depend on which pointer names it, so the work of a
  // valid table is bounded by its length however many pointers share a chain.
  std::map<std::uint32_t, std::shared_ptr<const PGC>> chains;
  for (PGC_Item& item : table->items) {
    // Positions inside an information file are 32-bit: the chain lies at the
    // table position plus the offset, taken modulo 2^32.
    const auto chainPosition = static_cast<std::uint32_t>(position + FromBigEndian32(item.search_pointer.pgc_offset));
    std::shared_ptr<const PGC>& chain = chains[chainPosition];
    if (!chain) chain = ReadPGC(in, chainPosition);
    item.pgc = chain;
  }
  return table;
}
