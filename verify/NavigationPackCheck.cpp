#include <algorithm>
#include <map>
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

}  // namespace

void CheckNavigationPacks(Session& session, burner::IVideoDVD* dvd, std::int64_t origin) {
  std::uint32_t count = 0;
  burner::GetVideoUnitStarts(dvd, nullptr, 0, &count);
  std::vector<burner::VideoUnitStart> units(count);
  burner::GetVideoUnitStarts(dvd, units.data(), count, &count);
  units.resize(std::min<std::size_t>(count, units.size()));
  // In disc order, so that the reads go forward; units of one sector in map
  // order (the video manager's menu, then each title set's menu and titles,
  // entry by entry), sorted in place: the maps may name millions of units.
  std::sort(units.begin(), units.end(), [](const burner::VideoUnitStart& x, const burner::VideoUnitStart& y) {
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
    const burner::VideoUnitStart& unit = units[done];
    if (done % kUnitsPerReport == 0)
      session.progress()(burner::kVerifyPhaseNavigationPacks, done, total,
                         "/VIDEO_TS/" + InformationStem(unit.titleSet) + ".IFO");
    const std::int64_t at = origin + unit.sector;
    if (done == 0 || at != last) {
      last = at;
      // A sector that cannot be read has its read-error finding; what it holds is unknown, not wrong.
      const SectorRead read = at < imageSectors ? session.ReadSectors(at, 1, sector, "") : SectorRead::Outside;
      lastHolds = read == SectorRead::Unreadable ||
                  (read == SectorRead::Done && burner::IsNavigationPackSector(sector, kSectorSize));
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
