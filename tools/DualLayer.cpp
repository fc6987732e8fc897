#include "tools/DualLayer.h"

#include <algorithm>
#include <cstdio>

#include "tools/Media.h"

namespace videodvd_tool {

using quarn::burner::LayerBreakCandidate;

namespace {

std::string Sectors(std::int64_t value) { return Thousands(static_cast<std::uint64_t>(value < 0 ? 0 : value)); }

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

std::string RefusalText(const quarn::burner::LayerBreakVerdict& verdict, std::int64_t layer0Capacity) {
  std::string text(quarn::burner::DescribeLayerBreakRefusal(&verdict, layer0Capacity, nullptr, 0), '\0');
  quarn::burner::DescribeLayerBreakRefusal(&verdict, layer0Capacity, text.data(),
                                           static_cast<std::uint32_t>(text.size() + 1));
  return text;
}

std::string WhyChosen(const BreakCandidate& candidate) {
  const std::uint32_t pauses = candidate.verdict.pauses;
  std::vector<std::string> reasons;
  if ((pauses & quarn::burner::kPauseNotSeamless) != 0) reasons.push_back("not seamless");
  if ((pauses & quarn::burner::kPauseStcDiscontinuity) != 0) reasons.push_back("the system clock starts anew");
  if ((pauses & quarn::burner::kPauseStartsChain) != 0) {
    reasons.push_back("its program chain starts here");
  } else if ((pauses & quarn::burner::kPauseStartsChapter) != 0) {
    reasons.push_back("a chapter starts here");
  }
  if (reasons.empty()) return "a seamless cell: no cell where a player pauses anyway fits";
  std::string text = "a player pauses here anyway (";
  for (std::size_t i = 0; i < reasons.size(); ++i) text += (i > 0 ? "; " : "") + reasons[i];
  return text + ")";
}

std::string WhyNoBreak(const LayerBreakPlan& plan) {
  if (plan.candidates.empty()) return "the titles have no cells";
  std::size_t blocks = 0, offBlock = 0, backup = 0, layer0 = 0, layer1 = 0;
  for (const BreakCandidate& c : plan.candidates) {
    switch (static_cast<quarn::burner::LayerBreakRefusal>(c.verdict.refusal)) {
      case quarn::burner::kBreakInterleaved:
      case quarn::burner::kBreakInAngleBlock:
      case quarn::burner::kBreakNotUsable:
        ++blocks;
        break;
      case quarn::burner::kBreakOffBlock:
        ++offBlock;
        break;
      case quarn::burner::kBreakJoinsBackup:
        ++backup;
        break;
      case quarn::burner::kBreakPastLayer0:
        ++layer0;
        break;
      case quarn::burner::kBreakLayer1Larger:
        ++layer1;
        break;
      case quarn::burner::kBreakUsable:
        break;
    }
  }
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::vector<std::string> parts;
  if (blocks > 0) parts.push_back(count(blocks, "cell lies", "cells lie") + " in an angle block or interleaved block");
  if (offBlock > 0) parts.push_back(count(offBlock, "cell starts", "cells start") + " no 16-sector block");
  if (layer1 > 0) parts.push_back(count(layer1, "cell leaves", "cells leave") + " layer 1 larger than layer 0");
  if (layer0 > 0)
    parts.push_back(count(layer0, "cell lies", "cells lie") + " past the " + Sectors(plan.image.layer0Capacity) +
                    " sectors of layer 0");
  if (backup > 0)
    parts.push_back(count(backup, "cell needs", "cells need") +
                    " a shift of VIDEO_TS that puts VIDEO_TS.IFO and VIDEO_TS.BUP in one block");
  std::string text = "no cell of the " + count(plan.candidates.size(), "cell", "cells") + " can start layer 1: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "; " : "") + parts[i];
  return text;
}

std::string PlaybackTime(std::int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3600000),
                static_cast<long long>(milliseconds / 60000 % 60), static_cast<long long>(milliseconds / 1000 % 60),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

std::string DescribeCell(const LayerBreakCandidate& cell) {
  return "title set " + std::to_string(cell.titleSet) + ", title " + std::to_string(cell.title) + ", chapter " +
         std::to_string(cell.chapter) + ", cell " + std::to_string(cell.cell) + " at " +
         PlaybackTime(cell.startMilliseconds);
}

}  // namespace videodvd_tool
