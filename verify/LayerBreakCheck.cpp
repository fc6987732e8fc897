// Where an image, as it is written, may change layers on a dual-layer disc:
// VIDEO_TS cannot move any more, so only a cell of a title whose first sector
// already starts a 16-sector block can take the break.
#include <string>
#include <vector>

#include "layout/LayoutText.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/Media.h"
#include "verify/Checks.h"

namespace quarn::verify {

namespace {

// Why the break N that `given` judged cannot be taken.
std::string WhyNotUsable(const burner::LayerBreakSectorVerdict& given,
                         const std::vector<burner::LayerBreakVerdict>& verdicts, std::int64_t n, std::int64_t total,
                         std::int64_t layer0Capacity) {
  switch (static_cast<burner::LayerBreakSectorRefusal>(given.refusal)) {
    case burner::kBreakSectorNotOnBlock:
      return "it is not a multiple of 16";
    case burner::kBreakSectorPastLayer0:
      return "layer 0 holds only " + Count(layer0Capacity) + " sectors";
    case burner::kBreakSectorLayer1Larger:
      return "layer 1 would hold " + Count(total + given.shift - n) + " sectors, more than layer 0";
    case burner::kBreakSectorCellRefused:
      if (given.candidate < verdicts.size())
        return "it is " + layout_text::DescribeRefusal(verdicts[given.candidate], layer0Capacity);
      break;
    case burner::kBreakSectorNoCell:
    case burner::kBreakSectorUsable:
      break;
  }
  return "no cell of a title where a break may lie starts there";
}

}  // namespace

void CheckLayerBreak(Session& session, burner::IVideoDVD* dvd, std::int64_t origin) {
  const LayerBreakRequest& request = session.layerBreakRequest();
  Report& report = session.report();
  const std::int64_t total = report.imageSectors;
  const bool asked = request.layerBreak >= 0;
  if (!request.dualLayer && !asked && total <= static_cast<std::int64_t>(burner::kSingleLayerSectors)) return;
  LayerBreakResult& result = report.layerBreak;
  result.judged = true;
  result.medium = request.medium.empty() ? "DVD+R DL" : request.medium;
  result.layer0Capacity =
      request.layer0Capacity > 0 ? request.layer0Capacity : static_cast<std::int64_t>(burner::kDvdPlusRDlLayer0Sectors);
  result.given = request.layerBreak;

  std::uint32_t count = 0;
  burner::GetLayerBreakCandidates(dvd, nullptr, 0, &count);
  std::vector<burner::LayerBreakCandidate> cells(count);
  burner::GetLayerBreakCandidates(dvd, cells.data(), count, &count);
  cells.resize(std::min<std::size_t>(count, cells.size()));
  count = static_cast<std::uint32_t>(cells.size());
  const burner::LayerBreakImage image{origin, -1, total, result.layer0Capacity, 0};
  std::vector<burner::LayerBreakVerdict> verdicts(count);
  std::vector<std::uint32_t> ranking(count);
  std::uint32_t ranked = 0;
  burner::LayerBreakChoice choice{};
  burner::JudgeLayerBreak(cells.data(), count, &image, verdicts.data(), ranking.data(), &ranked, &choice);
  ranking.resize(ranked);
  for (const std::uint32_t i : ranking) result.usable.push_back({cells[i], verdicts[i].breakSector});

  const std::string phrase = std::to_string(ranking.size()) + " of " + std::to_string(cells.size()) +
                             " title cells where this image may change layers on a " + result.medium + " (layer 0 of " +
                             Count(result.layer0Capacity) + " sectors)";
  if (!asked) {
    session.Checked(phrase);
    if (ranking.empty() && choice.fitsOneLayer == 0)
      session.Add(false, "layer-break", "", -1, -1,
                  "no cell of a title starts on a 16-sector block where layer 0 may end: a burner must break the "
                  "layers inside a cell, where some players stop");
    return;
  }
  const std::int64_t n = request.layerBreak;
  burner::LayerBreakSectorVerdict given{};
  burner::JudgeLayerBreakSector(cells.data(), count, &image, n, &given);
  result.givenUsable = given.refusal == burner::kBreakSectorUsable;
  session.Checked(phrase + ", and the break at sector " + Count(n));
  if (result.givenUsable) return;
  std::string nearest;
  for (std::uint32_t i = 0; i < given.nearestCount; ++i) nearest += (i ? ", " : "") + Count(given.nearestSectors[i]);
  session.Add(true, "layer-break", "", -1, n,
              "a layer break at sector " + Count(n) +
                  " is not usable: " + WhyNotUsable(given, verdicts, n, total, result.layer0Capacity) +
                  (nearest.empty() ? "; no sector of this image is" : "; the nearest usable ones: " + nearest));
}

}  // namespace quarn::verify
