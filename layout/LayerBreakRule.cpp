// The layer-break rule: every candidate's verdict for one image on one medium,
// the ranking of the usable ones, the choice, and the judging of a break sector
// a caller names. Pure: everything comes in as arguments.
#include <algorithm>
#include <vector>

#include "quarn/burner/LayerBreak.h"

namespace quarn::burner {

namespace {

constexpr std::int64_t kBlock = 16;  // one ECC block: a layer holds whole ones

std::uint32_t PausesOf(const LayerBreakCandidate& candidate) {
  std::uint32_t pauses = 0;
  if ((candidate.flags & kCellSeamless) == 0) pauses |= kPauseNotSeamless;
  if ((candidate.flags & kCellStcDiscontinuity) != 0) pauses |= kPauseStcDiscontinuity;
  if ((candidate.flags & kCellStartsChain) != 0) pauses |= kPauseStartsChain;
  if ((candidate.flags & kCellStartsChapter) != 0) pauses |= kPauseStartsChapter;
  return pauses;
}

LayerBreakVerdict Judge(const LayerBreakCandidate& candidate, const LayerBreakImage& image) {
  LayerBreakVerdict verdict{};
  const std::int64_t at = image.videoTsSector + candidate.sector;
  // Moving VIDEO_TS by up to 15 sectors puts this cell's first sector on a block boundary.
  verdict.shift = image.videoTsMayMove != 0 ? (kBlock - at % kBlock) % kBlock : 0;
  verdict.breakSector = at + verdict.shift;
  verdict.layer1Sectors = image.imageSectors + verdict.shift - verdict.breakSector;
  verdict.pauses = PausesOf(candidate);
  // The candidate's `usable` decides whether its cell may take a break at all;
  // its flags say why not.
  if (candidate.usable == 0) {
    verdict.refusal = (candidate.flags & kCellInterleaved) != 0    ? kBreakInterleaved
                      : (candidate.flags & kCellInAngleBlock) != 0 ? kBreakInAngleBlock
                                                                   : kBreakNotUsable;
  } else if (verdict.breakSector % kBlock != 0) {
    verdict.refusal = kBreakOffBlock;
  } else if (image.backupDistance > 0 && image.backupDistance < kBlock && verdict.shift >= image.backupDistance) {
    // The writer puts VIDEO_TS.IFO the BUP's distance before a block's end;
    // that much more shift would carry the IFO into the BUP's block.
    verdict.refusal = kBreakJoinsBackup;
  } else if (verdict.breakSector > image.layer0Capacity) {
    verdict.refusal = kBreakPastLayer0;
  } else if (verdict.layer1Sectors > verdict.breakSector) {
    verdict.refusal = kBreakLayer1Larger;
  } else {
    verdict.refusal = kBreakUsable;
  }
  return verdict;
}

std::vector<LayerBreakVerdict> JudgeAll(const LayerBreakCandidate* candidates, std::uint32_t count,
                                        const LayerBreakImage& image) {
  std::vector<LayerBreakVerdict> verdicts(count);
  for (std::uint32_t i = 0; i < count; ++i) verdicts[i] = Judge(candidates[i], image);
  return verdicts;
}

std::vector<std::uint32_t> Usable(const std::vector<LayerBreakVerdict>& verdicts) {
  std::vector<std::uint32_t> usable;
  for (std::uint32_t i = 0; i < verdicts.size(); ++i) {
    if (verdicts[i].refusal == kBreakUsable) usable.push_back(i);
  }
  return usable;
}

}  // namespace

bool JudgeLayerBreak(const LayerBreakCandidate* candidates, std::uint32_t count, const LayerBreakImage* image,
                     LayerBreakVerdict* verdicts, std::uint32_t* ranking, std::uint32_t* rankingCount,
                     LayerBreakChoice* choice) {
  if (image == nullptr || choice == nullptr || (candidates == nullptr && count > 0)) return false;
  const std::vector<LayerBreakVerdict> judged = JudgeAll(candidates, count, *image);
  std::vector<std::uint32_t> ranked = Usable(judged);
  // A player pauses at a preferred cell anyway; among equals, the break that fills layer 0 most.
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (candidates[a].preferred != candidates[b].preferred) return candidates[a].preferred > candidates[b].preferred;
    return judged[a].breakSector > judged[b].breakSector;
  });
  if (verdicts != nullptr) std::copy(judged.begin(), judged.end(), verdicts);
  if (ranking != nullptr) std::copy(ranked.begin(), ranked.end(), ranking);
  if (rankingCount != nullptr) *rankingCount = static_cast<std::uint32_t>(ranked.size());
  *choice = LayerBreakChoice{};
  choice->fitsOneLayer = image->imageSectors <= image->layer0Capacity ? 1 : 0;
  if (!ranked.empty()) {
    const LayerBreakVerdict& best = judged[ranked.front()];
    choice->found = 1;
    choice->candidate = ranked.front();
    choice->shift = best.shift;
    choice->breakSector = best.breakSector;
    choice->layer1Sectors = best.layer1Sectors;
  }
  return true;
}

bool JudgeLayerBreakSector(const LayerBreakCandidate* candidates, std::uint32_t count, const LayerBreakImage* image,
                           std::int64_t breakSector, LayerBreakSectorVerdict* verdict) {
  if (image == nullptr || verdict == nullptr || (candidates == nullptr && count > 0)) return false;
  const std::vector<LayerBreakVerdict> judged = JudgeAll(candidates, count, *image);
  *verdict = LayerBreakSectorVerdict{};

  std::vector<std::uint32_t> usable = Usable(judged);
  const auto distance = [&](std::uint32_t i) {
    const std::int64_t d = judged[i].breakSector - breakSector;
    return d < 0 ? -d : d;
  };
  std::stable_sort(usable.begin(), usable.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });
  for (std::uint32_t i = 0; i < usable.size() && i < kLayerBreakNearest; ++i) {
    verdict->nearest[i] = usable[i];
    verdict->nearestSectors[i] = judged[usable[i]].breakSector;
    verdict->nearestCount = i + 1;
  }

  if (breakSector % kBlock != 0) {
    verdict->refusal = kBreakSectorNotOnBlock;
    return true;
  }
  if (breakSector > image->layer0Capacity) {
    verdict->refusal = kBreakSectorPastLayer0;
    return true;
  }
  std::int64_t first = -1;  // the first candidate whose cell starts at N
  for (std::uint32_t i = 0; i < count; ++i) {
    if (judged[i].breakSector != breakSector) continue;
    if (first < 0) first = i;
    if (judged[i].refusal != kBreakUsable) continue;
    verdict->refusal = kBreakSectorUsable;
    verdict->candidate = i;
    verdict->shift = judged[i].shift;
    return true;
  }
  const std::int64_t shift = first < 0 ? 0 : judged[static_cast<std::uint32_t>(first)].shift;
  if (image->imageSectors + shift - breakSector > breakSector) {
    verdict->refusal = kBreakSectorLayer1Larger;
  } else if (first < 0) {
    verdict->refusal = kBreakSectorNoCell;
  } else {
    verdict->refusal = kBreakSectorCellRefused;
    verdict->candidate = static_cast<std::uint32_t>(first);
    verdict->cellRefusal = judged[static_cast<std::uint32_t>(first)].refusal;
    verdict->shift = shift;
  }
  return true;
}

bool ChooseLayerBreak(const LayerBreakCandidate* candidates, std::uint32_t count, std::int64_t videoTsSector,
                      std::int64_t imageSectors, std::int64_t layer0Capacity, LayerBreakChoice* choice) {
  const LayerBreakImage image{videoTsSector, -1, imageSectors, layer0Capacity, 1};
  return JudgeLayerBreak(candidates, count, &image, nullptr, nullptr, nullptr, choice);
}

}  // namespace quarn::burner
