// The findings of the disc's rules that read video and backup bytes: backup
// copies equal to their information files and in another 16-sector block,
// every VOBU on a navigation pack, and no title set file that the video
// manager does not list. The tests themselves are the pure functions of
// DiscRules.h, which a reader of an image calls too.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "fileaccess/DVDFile.h"
#include "fileaccess/TextConversion.h"
#include "ifo/BigEndian.h"
#include "ifo/IfoFileImpl.h"
#include "ifo/NavigationPack.h"
#include "ifo/PGCI_UT.h"
#include "ifo/VOBU_ADMAP.h"
#include "ifo/VTS_PGCIT.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/DiscRules.h"
#include "quarn/burner/Sector.h"

using quarn::burner::FindingKind;
using quarn::burner::IDataFile;
using quarn::burner::kSectorSize;

namespace {

void CopyCause(quarn::burner::LayoutFinding& finding, const std::string& name) {
  std::memset(finding.cause, 0, sizeof finding.cause);
  std::strncpy(finding.cause, name.c_str(), sizeof finding.cause - 1);
}

// Only so many misses of one VOBU address map are told one by one; the rest are counted.
constexpr std::size_t kToldPerMap = 3;
// The navigation packs read ahead of their checks at a time: 2 MiB.
constexpr std::size_t kNavigationPackBatch = 1024;

// The title set number of a title set file's name ("VTS_05_1.VOB" => 5), or -1
// for any other name: "VTS_", two digits, "_", one digit, ".IFO", ".BUP" or ".VOB".
int TitleSetOfName(const char* name) {
  if (std::strlen(name) != 12 || std::strncmp(name, "VTS_", 4) != 0 || name[6] != '_' || name[8] != '.') return -1;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(name[4]) || !digit(name[5]) || !digit(name[7])) return -1;
  const char* extension = name + 9;
  if (std::strcmp(extension, "IFO") != 0 && std::strcmp(extension, "BUP") != 0 && std::strcmp(extension, "VOB") != 0)
    return -1;
  return (name[4] - '0') * 10 + (name[5] - '0');
}

// The entries of `entryBytes` bytes each that fit between the chain's table
// at `offset` (from its first byte) and the next of its tables; `count` when
// none follows. Entries past it lie in another table: they are told as the
// chain's short table, not judged as cells.
std::size_t RoomOf(const PGC_Header& header, std::uint16_t offset, std::size_t entryBytes, std::size_t count) {
  const std::uint16_t offsets[4] = {
      FromBigEndian16(header.command_table_offset), FromBigEndian16(header.program_map_offset),
      FromBigEndian16(header.cell_playback_offset), FromBigEndian16(header.cell_position_offset)};
  std::uint32_t next = 0;
  for (const std::uint16_t other : offsets)
    if (other > offset && (next == 0 || other < next)) next = other;
  return next == 0 ? count : std::min<std::size_t>(count, (next - offset) / entryBytes);
}

}  // namespace

void VideoDVD::CheckBackupCopy(IfoFileImpl& information, IfoFileImpl& backup, std::int32_t titleSet,
                               const std::string& ifoName, const std::string& bupName) {
  // Both are open already; they are compared in pieces, so that the memory
  // stays small whatever their length, each smaller than the file input's
  // read-ahead block, so that what the parse read is served from it. Files
  // read whole at opening (the usual case) are compared where their bytes
  // lie, without a copy.
  constexpr std::int32_t kPiece = 16 * 1024;
  const std::int64_t ifoBytes = information.GetSize();
  const std::int64_t bupBytes = backup.GetSize();
  const std::int64_t shorter = std::min(ifoBytes, bupBytes);
  const std::uint8_t* const ifoHeld = information.GetBytes();
  const std::uint8_t* const bupHeld = backup.GetBytes();
  const bool held = ifoHeld != nullptr && bupHeld != nullptr;
  // Every byte is read before it is compared: no need to clear the pieces first.
  const auto piece = held ? std::size_t{0} : static_cast<std::size_t>(std::clamp<std::int64_t>(shorter, 0, kPiece));
  const std::unique_ptr<std::uint8_t[]> a(held ? nullptr : new std::uint8_t[piece]);
  const std::unique_ptr<std::uint8_t[]> b(held ? nullptr : new std::uint8_t[piece]);
  for (std::int64_t at = 0; at < shorter; at += kPiece) {
    const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, shorter - at));
    // What cannot be read cannot be compared; the parse already read its tables.
    if (!held && (information.ReadAt(at, a.get(), want) != want || backup.ReadAt(at, b.get(), want) != want)) return;
    quarn::burner::BackupComparison comparison{};
    quarn::burner::CompareBackupCopy(held ? ifoHeld + at : a.get(), want, held ? bupHeld + at : b.get(), want,
                                     &comparison);
    if (comparison.firstDifference >= 0) {
      NoteFinding(FindingKind::BackupDiffers, titleSet, static_cast<std::int32_t>(at + comparison.firstDifference + 1),
                  bupName, ifoName, bupBytes, ifoBytes);
      return;
    }
  }
  if (ifoBytes != bupBytes) NoteFinding(FindingKind::BackupDiffers, titleSet, 0, bupName, ifoName, bupBytes, ifoBytes);
}

std::vector<const VTS_PGCIT*> VideoDVD::MenuChainTables(const PGCI_UT* chains) {
  std::vector<const VTS_PGCIT*> tables;
  if (chains == nullptr) return tables;
  for (const PGCI_LU& unit : chains->language_units) {
    const VTS_PGCIT* table = unit.unit.get();
    if (table != nullptr && std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
  }
  return tables;
}

void VideoDVD::CheckNavigationPacks(const VOBU_ADMAP* vobus, const std::vector<DVDFileImpl*>& video,
                                    const std::vector<std::string>& names, std::int32_t titleSet,
                                    const std::string& ifoName, const std::string& menuFile,
                                    const std::vector<const VTS_PGCIT*>& chains, std::vector<MenuButton>* buttons) {
  if (vobus == nullptr || video.empty()) return;
  // Each distinct VOBU start once, in ascending order, so that the reads go
  // forward: (sector, its first entry), sorted in a vector, a map may have
  // millions of entries.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> firstEntry(vobus->entries.size());
  for (std::size_t i = 0; i < vobus->entries.size(); ++i)
    firstEntry[i] = {FromBigEndian32(vobus->entries[i].vobu_start_sector), static_cast<std::uint32_t>(i)};
  std::sort(firstEntry.begin(), firstEntry.end());
  // The distinct VOBU start of each entry, by its index in firstEntry once
  // the repeats are gone.
  std::vector<std::uint32_t> unitOfEntry(firstEntry.size());
  std::size_t units = 0;
  for (std::size_t i = 0; i < firstEntry.size(); ++i) {
    if (i > 0 && firstEntry[i].first == firstEntry[units - 1].first) {
      unitOfEntry[firstEntry[i].second] = static_cast<std::uint32_t>(units - 1);
      continue;
    }
    unitOfEntry[firstEntry[i].second] = static_cast<std::uint32_t>(units);
    firstEntry[units++] = firstEntry[i];
  }
  firstEntry.resize(units);
  std::int64_t videoSectors = 0;
  for (DVDFileImpl* file : video) videoSectors += file->GetSize() / kSectorSize;
  const std::string videoName = names.empty() ? menuFile : names.front();
  const auto nameOf = [&](std::size_t file) { return file < names.size() ? names[file] : videoName; };

  // Misses of one kind told one by one up to kToldPerMap, the rest counted.
  std::map<FindingKind, std::size_t> counted;
  const auto tell = [&](FindingKind kind, std::int32_t item, const std::string& file, const char* field,
                        std::int64_t actual, std::int64_t expected, std::int64_t sector) {
    if (counted[kind]++ >= kToldPerMap) return;
    NoteFinding(kind, titleSet, item, file, ifoName, actual, expected);
    CopyCause(findings_.back(), field);
    findings_.back().causeBytes = sector;
  };
  // What each distinct VOBU start held, then each entry of the map, for a
  // reader of an image that would read the same sectors again.
  std::vector<std::uint8_t> held(firstEntry.size(), 0);
  const auto keepHeld = [&] {
    std::vector<std::uint8_t>& entries = unitPacks_[{titleSet, menuFile.empty() ? 0 : 1}];
    entries.resize(vobus->entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = held[unitOfEntry[i]];
  };
  const auto tellCounted = [&] {
    keepHeld();
    for (const auto& [kind, count] : counted) {
      if (count <= kToldPerMap) continue;
      NoteFinding(kind, titleSet, 0, videoName, ifoName, static_cast<std::int64_t>(count - kToldPerMap), -1);
    }
  };
  // The index in firstEntry of the first VOBU start at or after `sector`.
  const auto startAt = [&](std::int64_t sector) {
    return static_cast<std::size_t>(
        std::lower_bound(firstEntry.begin(), firstEntry.end(), sector,
                         [](const std::pair<std::uint32_t, std::uint32_t>& a, std::int64_t b) { return a.first < b; }) -
        firstEntry.begin());
  };
  const auto startBefore = [&](std::size_t at) { return at > 0 ? std::int64_t{firstEntry[at - 1].first} : -1; };

  // The cells against the map, before any read; those on a VOBU start wait
  // for its pack, in disc order: (sector, chain * 256 + cell, VOB id * 256 + cell id).
  std::vector<std::tuple<std::uint32_t, std::int32_t, std::int64_t>> cellPacks;
  std::int32_t chainNumber = 0;
  std::vector<const PGC*> seen;
  for (const VTS_PGCIT* table : chains) {
    if (table == nullptr) continue;
    for (const PGC_Item& chainItem : table->items) {
      ++chainNumber;
      const PGC* chain = chainItem.pgc.get();
      // A chain that several search pointers name is one chain.
      if (chain == nullptr || std::find(seen.begin(), seen.end(), chain) != seen.end()) continue;
      seen.push_back(chain);
      const std::size_t count =
          RoomOf(chain->header, FromBigEndian16(chain->header.cell_playback_offset), sizeof(PGC_CellPlayback),
                 std::min<std::size_t>(chain->cell_playback.size(), 255));
      const std::size_t positions = RoomOf(chain->header, FromBigEndian16(chain->header.cell_position_offset),
                                           sizeof(PGC_CellPosition), chain->cell_position.size());
      for (std::size_t c = 0; c < count; ++c) {
        const PGC_CellPlayback& cell = chain->cell_playback[c];
        const std::int32_t item = chainNumber * 256 + static_cast<std::int32_t>(c + 1);
        const std::int64_t first = FromBigEndian32(cell.first_vobu_start_sector);
        const std::int64_t lastStart = FromBigEndian32(cell.last_vobu_start_sector);
        const std::int64_t last = FromBigEndian32(cell.last_vobu_end_sector);
        const std::size_t firstAt = startAt(first);
        const bool firstOnStart = firstAt < firstEntry.size() && firstEntry[firstAt].first == first;
        if (!firstOnStart)
          tell(FindingKind::CellAddress, item, videoName, "first VOBU start", first, startBefore(firstAt), 0);
        const std::size_t lastAt = startAt(lastStart);
        const bool lastOnStart = lastAt < firstEntry.size() && firstEntry[lastAt].first == lastStart;
        if (!lastOnStart) {
          tell(FindingKind::CellAddress, item, videoName, "last VOBU start", lastStart, startBefore(lastAt), 0);
        } else if (lastStart < first) {
          // Told once: a first VOBU start off the map is the cause.
          if (firstOnStart) tell(FindingKind::CellAddress, item, videoName, "last VOBU start", lastStart, first, 0);
        } else {
          const std::int64_t due =
              lastAt + 1 < firstEntry.size() ? std::int64_t{firstEntry[lastAt + 1].first} - 1 : videoSectors - 1;
          if (last != due) tell(FindingKind::CellAddress, item, videoName, "last sector", last, due, 0);
        }
        // An interleaved cell (bit 2 of its category's first byte) names the end of its first ILVU.
        const std::int64_t ilvuEnd = FromBigEndian32(cell.first_ilvu_end_sector);
        if ((cell.cell_category[0] & 0x04) != 0 && (ilvuEnd < first || ilvuEnd > last))
          tell(FindingKind::CellAddress, item, videoName, "first ILVU end", ilvuEnd, -1, 0);
        if (firstOnStart && c < positions) {
          const PGC_CellPosition& position = chain->cell_position[c];
          cellPacks.emplace_back(static_cast<std::uint32_t>(first), item,
                                 std::int64_t{FromBigEndian16(position.vob_id)} * 256 + position.cell_id[0]);
        }
      }
    }
  }
  std::sort(cellPacks.begin(), cellPacks.end());

  std::size_t file = 0;
  std::int64_t fileStart = 0;  // the first sector of video[file] in the video objects, as the layout counts
  // The first sectors of the units from batchStart on, read ahead of the
  // checks, a batch at a time.
  SectorReader reader;
  std::vector<SectorRead> reads;
  std::vector<std::uint8_t> batch;
  std::vector<std::int32_t> batchGot;
  std::size_t batchStart = 0;
  const auto readBatch = [&](std::size_t from) {
    reads.clear();
    std::size_t f = file;
    std::int64_t fStart = fileStart;
    for (std::size_t u = from; u < firstEntry.size() && reads.size() < kNavigationPackBatch; ++u) {
      while (f < video.size() && firstEntry[u].first >= fStart + video[f]->GetSize() / kSectorSize) {
        fStart += video[f]->GetSize() / kSectorSize;
        ++f;
      }
      if (f >= video.size()) break;
      reads.push_back({video[f], (firstEntry[u].first - fStart) * kSectorSize, static_cast<std::int32_t>(kSectorSize)});
    }
    batch.resize(reads.size() * kSectorSize);
    batchGot.resize(reads.size());
    reader.Read(reads.data(), reads.size(), batch.data(), batchGot.data());
    batchStart = from;
  };
  std::uint8_t again[kSectorSize];
  std::size_t missed = 0;
  std::size_t nextCell = 0;  // the first of cellPacks not yet held against its pack
  for (std::size_t unit = 0; unit < firstEntry.size(); ++unit) {
    const std::uint32_t start = firstEntry[unit].first;
    const std::uint32_t entry = firstEntry[unit].second;
    // The layout counts each video file in whole sectors, back to back.
    while (file < video.size()) {
      const std::int64_t sectors = video[file]->GetSize() / kSectorSize;
      if (start < fileStart + sectors) break;
      fileStart += sectors;
      ++file;
    }
    // A VOBU past the video objects is told as VobuOutsideVideo.
    if (file >= video.size()) break;
    // One sector each, VOBUs lie far apart: no read-ahead.
    const std::int64_t at = (start - fileStart) * kSectorSize;
    if (unit - batchStart >= reads.size()) readBatch(unit);
    const std::uint8_t* sector = batch.data() + (unit - batchStart) * kSectorSize;
    std::int32_t got = batchGot[unit - batchStart];
    if (got < 0) {
      // Read again here, for the system's word on why.
      got = video[file]->ReadAt(at, again, static_cast<std::int32_t>(kSectorSize));
      sector = again;
    }
    if (got < 0) {
      // What was not read is not judged: no navigation pack is claimed missing.
      NoteFinding(FindingKind::VideoUnreadable, titleSet, static_cast<std::int32_t>(entry + 1), nameOf(file), ifoName,
                  video[file]->GetLastReadError(), at);
      tellCounted();
      return;
    }
    ++navigationPacksRead_;
    const std::size_t cellsHere = nextCell;
    while (nextCell < cellPacks.size() && std::get<0>(cellPacks[nextCell]) == start) ++nextCell;
    const bool holds =
        got == static_cast<std::int32_t>(kSectorSize) && quarn::burner::IsNavigationPackSector(sector, kSectorSize);
    held[unit] = holds ? 1 : 2;
    if (buttons != nullptr && got == static_cast<std::int32_t>(kSectorSize))
      NoteMenuButtons(sector, entry + 1, buttons);
    if (!holds) {
      if (missed++ >= kToldPerMap) continue;
      NoteFinding(FindingKind::NoNavigationPack, titleSet, static_cast<std::int32_t>(entry + 1), ifoName, ifoName,
                  start, -1);
      CopyCause(findings_.back(), menuFile);
      continue;
    }
    const auto item = static_cast<std::int32_t>(entry + 1);
    const std::string& here = nameOf(file);
    NavigationPackFields pack;
    // A pack without its whole data search information has no fields to judge.
    if (!ReadNavigationPackFields(sector, &pack)) continue;
    if (pack.pciBlock != start)
      tell(FindingKind::NavigationPackAddress, item, here, "PCI", pack.pciBlock, start, start);
    if (pack.dsiBlock != start)
      tell(FindingKind::NavigationPackAddress, item, here, "DSI", pack.dsiBlock, start, start);
    const std::int64_t nextStart = unit + 1 < firstEntry.size() ? std::int64_t{firstEntry[unit + 1].first} : -1;
    const std::int64_t previousStart = unit > 0 ? std::int64_t{firstEntry[unit - 1].first} : -1;
    const std::int64_t end = std::int64_t{start} + pack.unitEnd;
    const std::int64_t endDue = nextStart >= 0 ? nextStart - 1 : videoSectors - 1;
    if (end != endDue) tell(FindingKind::NavigationPackLink, item, here, "VOBU end", end, endDue, start);
    // A link to the adjacent unit names the map's next or previous VOBU start;
    // inside an interleaved block the next unit of the same angle may lie
    // further on, and, as the far links, it must lie in the video objects.
    const bool interleaved = pack.interleave != 0;
    const auto link = [&](std::uint32_t value, bool forward, std::int64_t adjacent, const char* field) {
      const std::uint32_t distance = value & kNoUnitLink;
      if (distance == kNoUnitLink) return;
      const std::int64_t target = forward ? std::int64_t{start} + distance : std::int64_t{start} - distance;
      if (adjacent != -2 && !interleaved) {
        if (target != adjacent) tell(FindingKind::NavigationPackLink, item, here, field, target, adjacent, start);
      } else if (target < 0 || target >= videoSectors) {
        tell(FindingKind::NavigationPackLink, item, here, field, target, -1, start);
      }
    };
    link(pack.next, true, nextStart, "next VOBU");
    link(pack.previous, false, previousStart, "previous VOBU");
    link(pack.nextVideo, true, -2, "next video VOBU");
    link(pack.previousVideo, false, -2, "previous video VOBU");
    for (const std::uint32_t value : pack.forward) link(value, true, -2, "forward VOBU");
    for (const std::uint32_t value : pack.backward) link(value, false, -2, "backward VOBU");
    for (std::size_t c = cellsHere; c < nextCell; ++c) {
      const std::int64_t found = std::int64_t{pack.vobId} * 256 + pack.cellId;
      if (found != std::get<2>(cellPacks[c]))
        tell(FindingKind::CellIdsDiffer, std::get<1>(cellPacks[c]), videoName, "", found, std::get<2>(cellPacks[c]),
             start);
    }
  }
  if (missed > kToldPerMap) {
    NoteFinding(FindingKind::NoNavigationPack, titleSet, 0, ifoName, ifoName,
                static_cast<std::int64_t>(missed - kToldPerMap), -1);
    CopyCause(findings_.back(), menuFile);
  }
  tellCounted();
}

void VideoDVD::FindBackupBlocks(const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& placed) {
  const auto count = static_cast<std::int32_t>(titleSetStarts_.size());
  for (std::int32_t set = 0; set <= count; ++set) {
    char stem[32];
    if (set == 0)
      std::snprintf(stem, sizeof stem, "VIDEO_TS");
    else
      std::snprintf(stem, sizeof stem, "VTS_%02d_0", static_cast<int>(set));
    const std::string ifoName = std::string(stem) + ".IFO";
    const std::string bupName = std::string(stem) + ".BUP";
    const auto ifo = placed.find(ifoName);
    const auto bup = placed.find(bupName);
    if (ifo == placed.end() || bup == placed.end() || ifo->second.first < 0 || bup->second.first < 0) continue;
    if (!quarn::burner::BackupSharesBlock(ifo->second.first, ifo->second.second, bup->second.first)) continue;
    NoteFinding(FindingKind::BackupSharesBlock, set, 0, bupName, ifoName, bup->second.first,
                bup->second.first / 16 * 16);
  }
}

void VideoDVD::FindStrayTitleSetFiles() {
  if (records_.empty()) return;
  const std::string path = ToUtf8(u"/VIDEO_TS");
  quarn::Ref<IDataFile> folder = quarn::Ref<IDataFile>::Adopt(records_.front().node->FindByPath(path.c_str(), 0));
  if (!folder) return;
  const std::int32_t listed = diagnostic_.titleSetCount;
  quarn::burner::IDataFileList* children = folder->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child || child->GetSourceKind() == quarn::burner::kSourceKindFiller) continue;
    const int number = TitleSetOfName(child->GetName());
    // Title sets are numbered from 1 to the video manager's count.
    if (number < 0 || (number >= 1 && number <= listed)) continue;
    NoteFinding(FindingKind::StrayTitleSetFile, number, 0, child->GetName(), "VIDEO_TS.IFO", number, listed);
  }
}
