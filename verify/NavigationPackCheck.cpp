#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "quarn/burner/DiscRules.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/Sector.h"
#include "verify/Checks.h"

namespace quarn::verify {

namespace {

using burner::kSectorSize;

// Only so many misses of one VOBU address map are told one by one; the rest are counted.
constexpr std::size_t kToldPerMap = 3;
// VOBU addresses looked at between two progress reports.
constexpr std::size_t kUnitsPerReport = 256;

// The video files of one VOBU address map as the layout reads them: back to
// back in whole sectors from the start its information file names.
struct MapVideo {
  std::int64_t start = -1;  // from the first sector of VIDEO_TS.IFO; -1 when not named
  struct Piece {
    std::int64_t from;     // its first sector among the map's video
    std::int64_t sectors;  // its whole sectors
    bool inPlace;          // one extent, at the image sector where the layout counts it
  };
  std::vector<Piece> files;
};

// Whether the layout, reading a unit's first sector through the image's
// files, read the image's own sector that a player reads (origin + sector).
class LayoutReads {
 public:
  LayoutReads(Session& session, burner::IVideoDVD* dvd, std::int64_t origin) : session_(session), origin_(origin) {
    std::uint32_t count = 0;
    burner::GetNamedFileStarts(dvd, nullptr, 0, &count);
    std::vector<burner::NamedFileStart> starts(count);
    burner::GetNamedFileStarts(dvd, starts.data(), count, &count);
    for (std::uint32_t i = 0; i < count && i < starts.size(); ++i) named_[starts[i].file] = starts[i].sector;
  }

  bool Same(const burner::VideoUnitStart& unit) {
    const auto key = std::make_pair(unit.titleSet, unit.menu);
    auto it = maps_.find(key);
    if (it == maps_.end()) it = maps_.emplace(key, Describe(unit.titleSet, unit.menu != 0)).first;
    const MapVideo& video = it->second;
    if (video.start < 0) return false;
    const std::int64_t offset = unit.sector - video.start;
    for (const MapVideo::Piece& piece : video.files)
      if (offset >= piece.from && offset < piece.from + piece.sectors) return piece.inPlace;
    return false;
  }

 private:
  MapVideo Describe(std::int32_t titleSet, bool menu) const {
    std::vector<std::string> names;
    char name[16];
    if (menu) {
      if (titleSet == 0) {
        names.push_back("VIDEO_TS.VOB");
      } else {
        std::snprintf(name, sizeof name, "VTS_%02d_0.VOB", static_cast<int>(titleSet));
        names.push_back(name);
      }
    } else {
      for (int part = 1; part <= 9; ++part) {
        std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", static_cast<int>(titleSet), part);
        if (session_.FindFile("/VIDEO_TS/" + std::string(name)) != nullptr) names.push_back(name);
      }
    }
    MapVideo video;
    if (names.empty()) return video;
    const auto start = named_.find(names.front());
    if (start == named_.end()) return video;
    video.start = start->second;
    std::int64_t from = 0;
    for (const std::string& file : names) {
      const File* found = session_.FindFile("/VIDEO_TS/" + file);
      if (found == nullptr) break;
      const std::int64_t sectors = found->bytes / static_cast<std::int64_t>(kSectorSize);
      const bool inPlace = found->extents.size() == 1 && found->extents.front().sector == origin_ + video.start + from;
      video.files.push_back({from, sectors, inPlace});
      from += sectors;
    }
    return video;
  }

  Session& session_;
  std::int64_t origin_;
  std::map<std::string, std::int64_t> named_;
  std::map<std::pair<std::int32_t, std::int32_t>, MapVideo> maps_;
};

// A unit and what the layout found at its first sector, when that was the image's own sector there.
struct Unit {
  burner::VideoUnitStart start;
  std::uint8_t found;  // 1 a navigation pack, 2 none, 0 unknown here: read it
};

}  // namespace

void CheckNavigationPacks(Session& session, burner::IVideoDVD* dvd, std::int64_t origin) {
  std::uint32_t count = 0;
  burner::GetVideoUnitStarts(dvd, nullptr, 0, &count);
  std::vector<burner::VideoUnitStart> starts(count);
  burner::GetVideoUnitStarts(dvd, starts.data(), count, &count);
  starts.resize(std::min<std::size_t>(count, starts.size()));
  // The layout read each unit's first sector through the image's files: where
  // that was the sector a player reads, what it found there holds, and the
  // sector is not read again.
  std::vector<std::uint8_t> found(starts.size(), 0);
  std::uint32_t foundCount = 0;
  if (!burner::GetVideoUnitPacks(dvd, found.data(), static_cast<std::uint32_t>(found.size()), &foundCount) ||
      foundCount != found.size())
    std::fill(found.begin(), found.end(), std::uint8_t{0});
  LayoutReads layout(session, dvd, origin);
  std::vector<Unit> units(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i)
    units[i] = {starts[i], found[i] != 0 && layout.Same(starts[i]) ? found[i] : std::uint8_t{0}};
  std::vector<burner::VideoUnitStart>().swap(starts);
  // In disc order, so that the reads go forward; units of one sector in map
  // order (the video manager's menu, then each title set's menu and titles,
  // entry by entry), sorted in place: the maps may name millions of units.
  std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
    const burner::VideoUnitStart& x = a.start;
    const burner::VideoUnitStart& y = b.start;
    return std::make_tuple(x.sector, x.titleSet, -x.menu, x.entry) <
           std::make_tuple(y.sector, y.titleSet, -y.menu, y.entry);
  });
  std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> misses;  // (title set, menu) => count
  std::uint8_t sector[kSectorSize];
  // The units of one sector follow each other: each sector is read once.
  std::int64_t last = -1;
  bool lastHolds = false;
  const std::int64_t imageSectors = session.report().imageSectors;
  const std::uint64_t total = units.size();
  for (std::size_t done = 0; done < units.size(); ++done) {
    const burner::VideoUnitStart& unit = units[done].start;
    if (done % kUnitsPerReport == 0)
      session.progress()(burner::kVerifyPhaseNavigationPacks, done, total,
                         "/VIDEO_TS/" + InformationStem(unit.titleSet) + ".IFO");
    const std::int64_t at = origin + unit.sector;
    if (done == 0 || at != last) {
      last = at;
      if (units[done].found != 0) {
        lastHolds = units[done].found == 1;
      } else {
        // A sector that cannot be read has its read-error finding; what it holds is unknown, not wrong.
        const SectorRead read = at < imageSectors ? session.ReadSectors(at, 1, sector, "") : SectorRead::Outside;
        lastHolds = read == SectorRead::Unreadable ||
                    (read == SectorRead::Done && burner::IsNavigationPackSector(sector, kSectorSize));
      }
    }
    if (lastHolds) continue;
    std::size_t& missed = misses[{unit.titleSet, unit.menu}];
    if (missed++ >= kToldPerMap) continue;
    const std::string ifo = InformationStem(unit.titleSet) + ".IFO";
    session.Add(burner::FindingKind::NoNavigationPack, "/VIDEO_TS/" + ifo, -1, unit.sector,
                "entry " + std::to_string(unit.entry) + " of " + ifo + "'s " + (unit.menu ? "menu" : "title") +
                    " VOBU address map names sector " + std::to_string(unit.sector) + " (image sector " +
                    std::to_string(at) + "), which holds no navigation pack");
  }
  if (total > 0) session.progress()(burner::kVerifyPhaseNavigationPacks, total, total, "");
  for (const auto& entry : misses) {
    if (entry.second <= kToldPerMap) continue;
    const std::string ifo = InformationStem(entry.first.first) + ".IFO";
    session.Add(burner::FindingKind::NoNavigationPack, "/VIDEO_TS/" + ifo, -1, static_cast<std::int64_t>(entry.second),
                std::to_string(entry.second - kToldPerMap) + " more entries of " + ifo + "'s " +
                    (entry.first.second ? "menu" : "title") + " VOBU address map miss their navigation packs");
  }
  session.Checked(std::to_string(units.size()) + " VOBU addresses, each on a navigation pack");
}

}  // namespace quarn::verify
