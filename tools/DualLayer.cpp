#include "tools/DualLayer.h"

#include <algorithm>
#include <cstdio>

#include "tools/Media.h"

namespace videodvd_tool {

using quarn::burner::LayerBreakCandidate;

namespace {

constexpr std::int64_t kBlock = 16;  // one ECC block: a layer holds whole ones

std::string Sectors(std::int64_t value) { return Thousands(static_cast<std::uint64_t>(value < 0 ? 0 : value)); }

// Why no break may lie at `c` on this image and medium; "" when one may.
std::string Refusal(const BreakCandidate& c, std::int64_t backupDistance, std::int64_t layer0Capacity) {
  if ((c.cell.flags & quarn::burner::kCellInterleaved) != 0) return "an interleaved cell";
  if ((c.cell.flags & quarn::burner::kCellInAngleBlock) != 0) return "a cell of an angle block";
  if (c.cell.usable == 0) return "not a place for a break";
  // The writer puts VIDEO_TS.IFO the BUP's distance before a block's end; that
  // much more shift would carry the IFO into the BUP's block.
  if (backupDistance > 0 && backupDistance < kBlock && c.shift >= backupDistance)
    return "moving VIDEO_TS " + std::to_string(c.shift) +
           " sectors would put VIDEO_TS.IFO and VIDEO_TS.BUP in one 16-sector block";
  if (c.breakSector > layer0Capacity)
    return "layer 0 would hold " + Sectors(c.breakSector) + " sectors, more than its " + Sectors(layer0Capacity);
  if (c.layer1Sectors > c.breakSector)
    return "layer 1 would hold " + Sectors(c.layer1Sectors) + " sectors, more than layer 0's " + Sectors(c.breakSector);
  return {};
}

}  // namespace

LayerBreakPlan PlanLayerBreak(const std::vector<LayerBreakCandidate>& cells,
                              const std::vector<std::int64_t>& categoryBytes, std::int64_t videoTsSector,
                              std::int64_t backupDistance, std::int64_t imageSectors, std::int64_t layer0Capacity) {
  LayerBreakPlan plan;
  plan.dualLayer = true;
  plan.layer0Capacity = layer0Capacity;
  plan.imageSectors = imageSectors;
  plan.videoTsSector = videoTsSector;
  plan.backupDistance = backupDistance;
  std::vector<LayerBreakCandidate> judged = cells;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    BreakCandidate c;
    c.cell = cells[i];
    if (i < categoryBytes.size()) c.categoryByte = categoryBytes[i];
    const std::int64_t at = videoTsSector + c.cell.sector;
    c.shift = (kBlock - at % kBlock) % kBlock;
    c.breakSector = at + c.shift;
    c.layer1Sectors = imageSectors + c.shift - c.breakSector;
    c.refusal = Refusal(c, backupDistance, layer0Capacity);
    // The library's rule chooses; it is told of the cells ruled out here.
    if (!c.refusal.empty()) judged[i].usable = 0;
    plan.candidates.push_back(c);
  }
  quarn::burner::LayerBreakChoice choice{};
  quarn::burner::ChooseLayerBreak(judged.data(), static_cast<std::uint32_t>(judged.size()), videoTsSector, imageSectors,
                                  layer0Capacity, &choice);
  plan.fitsOneLayer = choice.fitsOneLayer != 0;
  plan.found = choice.found != 0 && choice.candidate < plan.candidates.size() &&
               plan.candidates[choice.candidate].refusal.empty();
  plan.chosen = plan.found ? choice.candidate : 0;
  if (!plan.found && !plan.fitsOneLayer) plan.problem = WhyNoBreak(plan);
  return plan;
}

std::vector<std::size_t> RankedCandidates(const LayerBreakPlan& plan) {
  std::vector<std::size_t> ranked;
  for (std::size_t i = 0; i < plan.candidates.size(); ++i) {
    if (plan.candidates[i].refusal.empty()) ranked.push_back(i);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
    const BreakCandidate& x = plan.candidates[a];
    const BreakCandidate& y = plan.candidates[b];
    if (x.cell.preferred != y.cell.preferred) return x.cell.preferred > y.cell.preferred;
    return x.breakSector > y.breakSector;
  });
  return ranked;
}

std::int64_t CandidateAt(const LayerBreakPlan& plan, std::int64_t sector) {
  for (std::size_t i = 0; i < plan.candidates.size(); ++i) {
    const BreakCandidate& c = plan.candidates[i];
    if (c.refusal.empty() && c.breakSector == sector) return static_cast<std::int64_t>(i);
  }
  return -1;
}

std::vector<std::size_t> NearestCandidates(const LayerBreakPlan& plan, std::int64_t sector, std::size_t count) {
  std::vector<std::size_t> usable;
  for (std::size_t i = 0; i < plan.candidates.size(); ++i) {
    if (plan.candidates[i].refusal.empty()) usable.push_back(i);
  }
  const auto distance = [&](std::size_t i) {
    const std::int64_t d = plan.candidates[i].breakSector - sector;
    return d < 0 ? -d : d;
  };
  std::stable_sort(usable.begin(), usable.end(),
                   [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
  if (usable.size() > count) usable.resize(count);
  return usable;
}

std::string WhyChosen(const BreakCandidate& candidate) {
  const std::uint32_t flags = candidate.cell.flags;
  std::vector<std::string> reasons;
  if ((flags & quarn::burner::kCellSeamless) == 0) reasons.push_back("not seamless");
  if ((flags & quarn::burner::kCellStcDiscontinuity) != 0) reasons.push_back("the system clock starts anew");
  if ((flags & quarn::burner::kCellStartsChain) != 0) {
    reasons.push_back("its program chain starts here");
  } else if ((flags & quarn::burner::kCellStartsChapter) != 0) {
    reasons.push_back("a chapter starts here");
  }
  if (reasons.empty()) return "a seamless cell: no cell where a player pauses anyway fits";
  std::string text = "a player pauses here anyway (";
  for (std::size_t i = 0; i < reasons.size(); ++i) text += (i > 0 ? "; " : "") + reasons[i];
  return text + ")";
}

std::string WhyNoBreak(const LayerBreakPlan& plan) {
  if (plan.candidates.empty()) return "the titles have no cells";
  std::size_t blocks = 0, backup = 0, layer0 = 0, layer1 = 0;
  for (const BreakCandidate& c : plan.candidates) {
    if (c.cell.usable == 0) {
      ++blocks;
    } else if (c.refusal.find("VIDEO_TS.BUP") != std::string::npos) {
      ++backup;
    } else if (c.breakSector > plan.layer0Capacity) {
      ++layer0;
    } else if (c.layer1Sectors > c.breakSector) {
      ++layer1;
    }
  }
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::vector<std::string> parts;
  if (blocks > 0) parts.push_back(count(blocks, "cell lies", "cells lie") + " in an angle block or interleaved block");
  if (layer1 > 0) parts.push_back(count(layer1, "cell leaves", "cells leave") + " layer 1 larger than layer 0");
  if (layer0 > 0)
    parts.push_back(count(layer0, "cell lies", "cells lie") + " past the " + Sectors(plan.layer0Capacity) +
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
