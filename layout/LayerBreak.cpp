// Layer-break candidates: the cells of every title, read from the title sets'
// program chains (the rule that judges them is in LayerBreakRule.cpp).
#include "quarn/burner/LayerBreak.h"

#include <algorithm>
#include <set>

#include "ifo/BigEndian.h"
#include "ifo/VTSIfoFileImpl.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/Sector.h"

using quarn::burner::IDataFile;
using quarn::burner::LayerBreakCandidate;

namespace {

int FromBcd(std::uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

// A cell's playback time (hours, minutes, seconds in BCD; the frame byte's top
// two bits give the frame rate, 25 or 30 frames a second) in milliseconds.
std::int64_t PlaybackMilliseconds(const std::uint8_t (&time)[4]) {
  const std::int64_t seconds = (FromBcd(time[0]) * 60 + FromBcd(time[1])) * 60 + FromBcd(time[2]);
  const int rate = (time[3] >> 6) == 3 ? 30 : 25;
  return seconds * 1000 + FromBcd(time[3] & 0x3F) * 1000 / rate;
}

// The flag bits of a cell from its category's first byte: block mode (2 bits),
// block type (2 bits), seamless playback, interleaved, STC discontinuity,
// seamless angle change.
std::uint32_t CellFlags(std::uint8_t category) {
  std::uint32_t flags = 0;
  if ((category & 0x08) != 0) flags |= quarn::burner::kCellSeamless;
  if ((category & 0x04) != 0) flags |= quarn::burner::kCellInterleaved;
  if ((category & 0x02) != 0) flags |= quarn::burner::kCellStcDiscontinuity;
  // Block type 1 is an angle block; a cell in one has a block mode other than 0.
  if (((category >> 4) & 0x03) == 1 && (category >> 6) != 0) flags |= quarn::burner::kCellInAngleBlock;
  return flags;
}

}  // namespace

std::vector<LayerBreakCandidate> VideoDVD::LayerBreakCandidates(std::vector<std::int64_t>* categoryBytes) {
  std::vector<LayerBreakCandidate> candidates;
  if (categoryBytes != nullptr) categoryBytes->clear();
  if (lastError_ != quarn::burner::NoError || records_.empty()) return candidates;
  // The title sets' tables as the build read them: nothing is opened again.
  for (std::size_t t = 0; t < titlePointers_.size(); ++t) {
    const TitlePointer& title = titlePointers_[t];
    if (title.titleSet < 1 || title.titleSet > titleSetStarts_.size() || title.titleSet > model_.titleSets.size())
      continue;
    const std::unique_ptr<VTSI>& kept = model_.titleSets[title.titleSet - 1].information;
    if (!kept) continue;
    const VTSI& info = *kept;
    const std::vector<PTT_Title>& parts = info.vts_ptt_srpt->titles;
    if (title.titleNumber < 1 || title.titleNumber > parts.size()) continue;
    const std::int64_t titleVideo = std::int64_t{static_cast<std::uint32_t>(titleSetStarts_[title.titleSet - 1])} +
                                    FromBigEndian32(info.vtsi_mat->vtstt_vobs_sector);

    // The title's program chains in the order its chapters name them, and the
    // cell each chapter starts at.
    std::vector<std::uint16_t> chains;
    std::set<std::pair<std::uint16_t, std::uint32_t>> chapterStarts;  // (chain, cell)
    std::vector<std::pair<std::uint16_t, std::uint32_t>> chapterOrder;
    for (const PTT_Entry& entry : parts[title.titleNumber - 1].entries) {
      const std::uint16_t chain = FromBigEndian16(entry.pgc_number);
      if (chain < 1 || chain > info.vts_pgcit->items.size()) continue;
      if (std::find(chains.begin(), chains.end(), chain) == chains.end()) chains.push_back(chain);
      const PGC& pgc = *info.vts_pgcit->items[chain - 1].pgc;
      const std::uint8_t program = entry.program_number[1];
      if (program < 1 || program > pgc.program_map.size()) continue;
      chapterStarts.insert({chain, pgc.program_map[program - 1]});
      chapterOrder.push_back({chain, pgc.program_map[program - 1]});
    }

    std::int64_t elapsed = 0;
    std::int32_t chapter = 0;
    const std::int64_t table =
        std::int64_t{FromBigEndian32(info.vtsi_mat->vts_pgcit_sector)} * quarn::burner::kSectorSize;
    for (const std::uint16_t chain : chains) {
      const PGC_Item& item = info.vts_pgcit->items[chain - 1];
      const PGC& pgc = *item.pgc;
      // Cell playback entries of 24 bytes, the category first.
      const std::int64_t cellList =
          table + FromBigEndian32(item.search_pointer.pgc_offset) + FromBigEndian16(pgc.header.cell_playback_offset);
      for (std::size_t c = 0; c < pgc.cell_playback.size(); ++c) {
        const PGC_CellPlayback& cell = pgc.cell_playback[c];
        const auto number = static_cast<std::uint32_t>(c + 1);
        LayerBreakCandidate candidate{};
        candidate.titleSet = static_cast<std::int32_t>(title.titleSet);
        candidate.title = static_cast<std::int32_t>(t + 1);
        candidate.cell = static_cast<std::int32_t>(number);
        candidate.flags = CellFlags(cell.cell_category[0]);
        if (chapterStarts.count({chain, number}) != 0) {
          candidate.flags |= quarn::burner::kCellStartsChapter;
          ++chapter;
        }
        if (c == 0) candidate.flags |= quarn::burner::kCellStartsChain;
        candidate.chapter = chapter > 0 ? chapter : 1;
        candidate.startMilliseconds = elapsed;
        candidate.sector = titleVideo + FromBigEndian32(cell.first_vobu_start_sector);
        candidate.usable =
            (candidate.flags & (quarn::burner::kCellInterleaved | quarn::burner::kCellInAngleBlock)) == 0 ? 1 : 0;
        candidate.preferred =
            candidate.usable != 0 &&
                    ((candidate.flags & quarn::burner::kCellSeamless) == 0 ||
                     (candidate.flags & (quarn::burner::kCellStcDiscontinuity | quarn::burner::kCellStartsChapter |
                                         quarn::burner::kCellStartsChain)) != 0)
                ? 1
                : 0;
        candidates.push_back(candidate);
        if (categoryBytes != nullptr)
          categoryBytes->push_back(cellList + static_cast<std::int64_t>(c * sizeof(PGC_CellPlayback)));
        elapsed += PlaybackMilliseconds(cell.playback_time);
      }
    }
  }
  return candidates;
}

namespace quarn::burner {

bool GetLayerBreakCandidates(IVideoDVD* dvd, LayerBreakCandidate* candidates, std::uint32_t capacity,
                             std::uint32_t* count) {
  if (dvd == nullptr || count == nullptr) return false;
  auto* object = dynamic_cast<VideoDVD*>(dvd);
  if (object == nullptr) return false;
  const std::vector<LayerBreakCandidate> all = object->LayerBreakCandidates();
  *count = static_cast<std::uint32_t>(all.size());
  for (std::uint32_t i = 0; i < capacity && i < all.size() && candidates != nullptr; ++i) candidates[i] = all[i];
  return true;
}

bool GetLayerBreakCellCategoryBytes(IVideoDVD* dvd, std::int64_t* offsets, std::uint32_t capacity,
                                    std::uint32_t* count) {
  if (dvd == nullptr || count == nullptr) return false;
  auto* object = dynamic_cast<VideoDVD*>(dvd);
  if (object == nullptr) return false;
  std::vector<std::int64_t> all;
  object->LayerBreakCandidates(&all);
  *count = static_cast<std::uint32_t>(all.size());
  for (std::uint32_t i = 0; i < capacity && i < all.size() && offsets != nullptr; ++i) offsets[i] = all[i];
  return true;
}

}  // namespace quarn::burner
