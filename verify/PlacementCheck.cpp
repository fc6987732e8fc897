#include <algorithm>
#include <vector>

#include "quarn/burner/DiscRules.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "verify/Checks.h"

namespace quarn::verify {

void CheckPlacement(Session& session, burner::IVideoDVD* dvd, std::int64_t origin, std::int32_t* titleSets) {
  std::uint32_t count = 0;
  burner::GetNamedFileStarts(dvd, nullptr, 0, &count);
  std::vector<burner::NamedFileStart> starts(count);
  burner::GetNamedFileStarts(dvd, starts.data(), count, &count);
  std::size_t compared = 0;
  for (std::uint32_t i = 0; i < count && i < starts.size(); ++i) {
    const burner::NamedFileStart& named = starts[i];
    *titleSets = std::max(*titleSets, named.titleSet);
    const std::int64_t at = session.Start(named.file);
    if (at < 0) continue;
    ++compared;
    // A player finds a file by the sector its information file names, counted
    // from VIDEO_TS.IFO: a file elsewhere is read from the wrong sectors.
    const std::int64_t actual = at - origin;
    if (!burner::CompareNamedStart(&named, actual, nullptr)) continue;
    session.Add(burner::FindingKind::FileMoved, "/VIDEO_TS/" + std::string(named.file), named.sector, actual,
                std::string(named.file) + " starts at sector " + std::to_string(actual) + ", " + named.namedBy +
                    " names " + std::to_string(named.sector) + " (from VIDEO_TS.IFO's first sector, image sector " +
                    std::to_string(origin) + "): a player reads " + std::to_string(named.sector - actual) +
                    " sectors off");
  }
  session.Checked(std::to_string(compared) + " file starts against the sectors the information files name");
}

}  // namespace quarn::verify
