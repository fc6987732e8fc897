#include <vector>

#include "quarn/burner/DiscRules.h"
#include "verify/Checks.h"

namespace quarn::verify {

namespace {

// Information files are small by rule (a few MiB at most); a larger one was
// refused by the layout before this check runs.
constexpr std::int64_t kInformationLimit = std::int64_t{64} << 20;

}  // namespace

void CheckBackups(Session& session, std::int32_t titleSets) {
  struct Pair {
    const File* ifo;
    const File* bup;
    std::string ifoName;
    std::string bupName;
  };
  std::vector<Pair> pairs;
  for (std::int32_t set = 0; set <= titleSets; ++set) {
    const std::string stem = InformationStem(set);
    const File* ifo = session.FindFile("/VIDEO_TS/" + stem + ".IFO");
    const File* bup = session.FindFile("/VIDEO_TS/" + stem + ".BUP");
    if (ifo != nullptr && bup != nullptr) pairs.push_back({ifo, bup, stem + ".IFO", stem + ".BUP"});
  }
  const std::uint64_t total = pairs.size();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair& pair = pairs[i];
    session.progress()(burner::kVerifyPhaseBackups, i, total, pair.bup->path);
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    SectorRead read = session.ReadFile(*pair.ifo, kInformationLimit, &a);
    if (read == SectorRead::Done) read = session.ReadFile(*pair.bup, kInformationLimit, &b);
    // A copy that cannot be read has its read-error finding, and nothing to compare.
    if (read == SectorRead::Unreadable) continue;
    if (read == SectorRead::Outside) {
      session.Add(true, "read", pair.bup->path, -1, -1,
                  "the image could not be read at " + pair.ifoName + " or " + pair.bupName);
      continue;
    }
    // A player that cannot read an information file reads its backup instead.
    burner::BackupComparison comparison{};
    burner::CompareBackupCopy(a.data(), static_cast<std::int64_t>(a.size()), b.data(),
                              static_cast<std::int64_t>(b.size()), &comparison);
    if (comparison.equal == 0) {
      const std::int64_t at = comparison.firstDifference;
      session.Add(burner::FindingKind::BackupDiffers, pair.bup->path, static_cast<std::int64_t>(a.size()),
                  static_cast<std::int64_t>(b.size()),
                  at < 0 ? pair.bupName + " is " + std::to_string(b.size()) + " bytes, " + pair.ifoName + " " +
                               std::to_string(a.size()) +
                               ": a player that falls back on the backup copy reads another disc"
                         : pair.bupName + " differs from " + pair.ifoName + " from byte " + std::to_string(at) +
                               ": a player that falls back on the backup copy reads another disc");
    }
    // A disc's errors are corrected, and lost, one 16-sector block at a time.
    if (!pair.ifo->extents.empty() && !pair.bup->extents.empty()) {
      const std::int64_t bupFirst = pair.bup->extents.front().sector;
      if (burner::BackupSharesBlock(pair.ifo->extents.front().sector, pair.ifo->bytes, bupFirst))
        session.Add(burner::FindingKind::BackupSharesBlock, pair.bup->path, -1, bupFirst,
                    pair.ifoName + " and " + pair.bupName + " share the 16-sector block at image sector " +
                        std::to_string(bupFirst / 16 * 16) + ": one damaged block loses both copies");
    }
  }
  if (total > 0) session.progress()(burner::kVerifyPhaseBackups, total, total, "");
  session.Checked(std::to_string(pairs.size()) +
                  " information files against their backup copies, byte by byte and block by block");
}

}  // namespace quarn::verify
