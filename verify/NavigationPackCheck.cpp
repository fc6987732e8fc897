#include <algorithm>
#include <map>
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
  // In disc order, so that the reads go forward.
  std::vector<std::size_t> order(units.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return units[x].sector < units[y].sector; });
  std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> misses;  // (title set, menu) => count
  std::uint8_t sector[kSectorSize];
  std::map<std::int64_t, bool> seen;  // image sector => holds a navigation pack, or cannot be read
  const std::int64_t imageSectors = session.report().imageSectors;
  const std::uint64_t total = units.size();
  for (std::size_t done = 0; done < order.size(); ++done) {
    const burner::VideoUnitStart& unit = units[order[done]];
    if (done % kUnitsPerReport == 0)
      session.progress()(burner::kVerifyPhaseNavigationPacks, done, total,
                         "/VIDEO_TS/" + InformationStem(unit.titleSet) + ".IFO");
    const std::int64_t at = origin + unit.sector;
    auto known = seen.find(at);
    if (known == seen.end()) {
      // A sector that cannot be read has its read-error finding; what it holds is unknown, not wrong.
      const SectorRead read = at < imageSectors ? session.ReadSectors(at, 1, sector, "") : SectorRead::Outside;
      known = seen.emplace(at, read == SectorRead::Unreadable ||
                                   (read == SectorRead::Done && burner::IsNavigationPackSector(sector, kSectorSize)))
                  .first;
    }
    if (known->second) continue;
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
