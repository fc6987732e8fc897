// The findings of the program chains: every chapter names a chain and a
// program that are there, every program enters its chain at one of its cells
// and after the program before it, each chain's tables hold the entries its
// counts give, and the title search pointers agree with the title sets'
// part-of-title tables. A player that follows a chapter, a program or a title
// pointer that breaks one of these starts nothing or reads other bytes as
// cells.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "ifo/BigEndian.h"
#include "ifo/PGCI_UT.h"
#include "ifo/VTSIfoFileImpl.h"
#include "ifo/VTS_PGCIT.h"
#include "ifo/VTS_PTT_SRPT.h"
#include "layout/VideoDVD.h"

using quarn::burner::FindingKind;

namespace {

// Only so many findings of one table are told: a hostile table of thousands
// of broken entries says no more than its first few.
constexpr std::size_t kToldPerTable = 4;

// The tables of a program chain whose length its header counts, as
// ChainTableShort numbers them.
constexpr std::int64_t kProgramMap = 1;
constexpr std::int64_t kCellPlayback = 2;
constexpr std::int64_t kCellPosition = 3;

// The entries of `entryBytes` bytes each that fit between the table at
// `offset` (from the chain's first byte; 0: absent) and the next of the
// chain's tables in `offsets`; `count` when none follows it.
std::int64_t RoomOf(std::uint16_t offset, std::int64_t entryBytes, std::int64_t count,
                    const std::uint16_t (&offsets)[4]) {
  if (offset == 0) return 0;
  std::uint32_t next = 0;
  for (const std::uint16_t other : offsets)
    if (other > offset && (next == 0 || other < next)) next = other;
  if (next == 0) return count;
  return (next - offset) / entryBytes;
}

}  // namespace

void VideoDVD::CheckProgramChains(const VTS_PGCIT* chains, std::int32_t titleSet, const std::string& ifoName,
                                  const std::string& menuFile) {
  if (chains == nullptr) return;
  std::size_t told = 0;
  const auto note = [&](FindingKind kind, std::size_t item, std::int64_t actual, std::int64_t expected,
                        std::int64_t place) {
    if (told++ >= kToldPerTable) return;
    NoteFinding(kind, titleSet, static_cast<std::int32_t>(item), ifoName, ifoName, actual, expected);
    std::strncpy(findings_.back().cause, menuFile.c_str(), sizeof findings_.back().cause - 1);
    findings_.back().causeBytes = place;
  };
  // A chain that several search pointers name is judged once, by its first number.
  std::set<const PGC*> seen;
  for (std::size_t i = 0; i < chains->items.size(); ++i) {
    const PGC* pgc = chains->items[i].pgc.get();
    if (pgc == nullptr || !seen.insert(pgc).second) continue;
    const std::size_t chain = i + 1;
    const PGC_Header& header = pgc->header;
    const std::int64_t programs = header.program_count[0];
    const std::int64_t cells = header.cell_count[0];
    const std::uint16_t offsets[4] = {
        FromBigEndian16(header.command_table_offset), FromBigEndian16(header.program_map_offset),
        FromBigEndian16(header.cell_playback_offset), FromBigEndian16(header.cell_position_offset)};
    // The reader reads as many entries as the counts give wherever a table
    // starts; a table that is absent, or that runs into the next one, gives a
    // player other bytes as programs or cells.
    const struct {
      std::uint16_t offset;
      std::int64_t entryBytes;
      std::int64_t count;
      std::int64_t table;
    } tables[] = {{offsets[1], 1, programs, kProgramMap},
                  {offsets[2], static_cast<std::int64_t>(sizeof(PGC_CellPlayback)), cells, kCellPlayback},
                  {offsets[3], static_cast<std::int64_t>(sizeof(PGC_CellPosition)), cells, kCellPosition}};
    for (const auto& table : tables) {
      if (table.count == 0) continue;
      const std::int64_t room = RoomOf(table.offset, table.entryBytes, table.count, offsets);
      if (room < table.count) note(FindingKind::ChainTableShort, chain, table.count, room, table.table);
    }
    // Cells are numbered from 1; each program starts after the one before
    // (whose entry cell may itself lie outside the chain).
    std::int64_t previous = 0;
    for (std::size_t p = 0; p < pgc->program_map.size(); ++p) {
      const std::int64_t entry = pgc->program_map[p];
      if (entry == 0 || entry > cells)
        note(FindingKind::ProgramEntryCell, p + 1, entry, cells, static_cast<std::int64_t>(chain));
      else if (entry <= previous)
        note(FindingKind::ProgramEntryCell, p + 1, entry, previous, static_cast<std::int64_t>(chain));
      previous = entry;
    }
  }
}

void VideoDVD::CheckMenuChains(const PGCI_UT* menus, std::int32_t titleSet, const std::string& ifoName,
                               const std::string& menuFile) {
  if (menus == nullptr) return;
  std::set<const VTS_PGCIT*> seen;
  for (const PGCI_LU& unit : menus->language_units)
    if (unit.unit && seen.insert(unit.unit.get()).second)
      CheckProgramChains(unit.unit.get(), titleSet, ifoName, menuFile);
}

void VideoDVD::CheckChapters(const VTSI& info, std::int32_t titleSet, const std::string& ifoName) {
  if (!info.vts_ptt_srpt || !info.vts_pgcit) return;
  const std::vector<PGC_Item>& chains = info.vts_pgcit->items;
  std::size_t told = 0;
  const auto note = [&](FindingKind kind, std::size_t chapter, std::int64_t actual, std::int64_t expected,
                        std::size_t title) {
    if (told++ >= kToldPerTable) return;
    NoteFinding(kind, titleSet, static_cast<std::int32_t>(chapter), ifoName, ifoName, actual, expected);
    findings_.back().causeBytes = static_cast<std::int64_t>(title);
  };
  const std::vector<PTT_Title>& titles = info.vts_ptt_srpt->titles;
  for (std::size_t t = 0; t < titles.size(); ++t) {
    for (std::size_t c = 0; c < titles[t].entries.size(); ++c) {
      const PTT_Entry& entry = titles[t].entries[c];
      // The reader refuses chain and program 0.
      const std::size_t chain = FromBigEndian16(entry.pgc_number);
      const std::int64_t program = entry.program_number[1];
      if (chain > chains.size()) {
        note(FindingKind::ChapterChainMissing, c + 1, static_cast<std::int64_t>(chain),
             static_cast<std::int64_t>(chains.size()), t + 1);
        continue;
      }
      const PGC* pgc = chains[chain - 1].pgc.get();
      const std::int64_t programs = pgc == nullptr ? 0 : pgc->header.program_count[0];
      if (program > programs) note(FindingKind::ChapterProgramMissing, c + 1, program, programs, t + 1);
    }
  }
}

void VideoDVD::CheckTitleSearch() {
  std::size_t told = 0;
  for (std::size_t i = 0; i < titlePointers_.size(); ++i) {
    const TitlePointer& title = titlePointers_[i];
    // A title set the disc does not have is told by CheckTitlePointers.
    if (title.titleSet < 1 || title.titleSet > model_.titleSets.size()) continue;
    const VTSI* info = model_.titleSets[title.titleSet - 1].information.get();
    if (info == nullptr || !info->vts_ptt_srpt) continue;
    const std::vector<PTT_Title>& titles = info->vts_ptt_srpt->titles;
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02u_0.IFO", title.titleSet);
    const auto set = static_cast<std::int32_t>(title.titleSet);
    const auto item = static_cast<std::int32_t>(i + 1);
    // The reader refuses title number 0.
    if (title.titleNumber > titles.size()) {
      if (told++ < kToldPerTable)
        NoteFinding(FindingKind::TitleSearchDisagrees, set, item, name, "VIDEO_TS.IFO", title.titleNumber,
                    static_cast<std::int64_t>(titles.size()));
      continue;
    }
    const std::size_t chapters = titles[title.titleNumber - 1].entries.size();
    if (title.chapterCount != chapters && told++ < kToldPerTable) {
      NoteFinding(FindingKind::TitleSearchDisagrees, set, item, name, "VIDEO_TS.IFO", title.chapterCount,
                  static_cast<std::int64_t>(chapters));
      findings_.back().causeBytes = title.titleNumber;
    }
  }
}
