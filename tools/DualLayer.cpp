#include "tools/DualLayer.h"

#include <algorithm>

#include "tools/render/DualLayerText.h"

namespace videodvd_tool {

using quarn::burner::LayerBreakCandidate;

namespace {

std::vector<LayerBreakCandidate> CellsOf(const LayerBreakPlan& plan) {
  std::vector<LayerBreakCandidate> cells;
  for (const BreakCandidate& c : plan.candidates) cells.push_back(c.cell);
  return cells;
}

}  // namespace

LayerBreakPlan PlanLayerBreak(const std::vector<LayerBreakCandidate>& cells,
                              const std::vector<std::int64_t>& categoryBytes, std::int64_t videoTsSector,
                              std::int64_t backupDistance, std::int64_t imageSectors, std::int64_t layer0Capacity) {
  LayerBreakPlan plan;
  plan.dualLayer = true;
  plan.image = {videoTsSector, backupDistance, imageSectors, layer0Capacity, 1};
  const auto count = static_cast<std::uint32_t>(cells.size());
  std::vector<quarn::burner::LayerBreakVerdict> verdicts(count);
  plan.ranking.resize(count);
  std::uint32_t ranked = 0;
  quarn::burner::LayerBreakChoice choice{};
  quarn::burner::JudgeLayerBreak(cells.data(), count, &plan.image, verdicts.data(), plan.ranking.data(), &ranked,
                                 &choice);
  plan.ranking.resize(ranked);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    BreakCandidate c;
    c.cell = cells[i];
    if (i < categoryBytes.size()) c.categoryByte = categoryBytes[i];
    c.verdict = verdicts[i];
    plan.candidates.push_back(c);
  }
  plan.fitsOneLayer = choice.fitsOneLayer != 0;
  plan.found = choice.found != 0;
  plan.chosen = plan.found ? choice.candidate : 0;
  if (!plan.found && !plan.fitsOneLayer) plan.problem = WhyNoBreak(plan);
  return plan;
}

quarn::burner::LayerBreakSectorVerdict JudgeBreakSector(const LayerBreakPlan& plan, std::int64_t sector) {
  const std::vector<LayerBreakCandidate> cells = CellsOf(plan);
  quarn::burner::LayerBreakSectorVerdict verdict{};
  quarn::burner::JudgeLayerBreakSector(cells.data(), static_cast<std::uint32_t>(cells.size()), &plan.image, sector,
                                       &verdict);
  return verdict;
}

}  // namespace videodvd_tool
