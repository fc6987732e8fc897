// The layer break of a dual-layer disc as the tool plans and writes it: the
// library's candidates (every cell of every title), judged by the library's
// rule for one image on one medium. The sentences that say why a cell is
// chosen or why it cannot take the break are in render/DualLayerText.h.
//
// The image is planned first without any shift of VIDEO_TS; a candidate's
// break then lies at its cell's first sector once VIDEO_TS moves by the
// candidate's shift (0 to 15 sectors), which puts that sector on a 16-sector
// block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/burner/LayerBreak.h"

namespace videodvd_tool {

struct BreakCandidate {
  quarn::burner::LayerBreakCandidate cell{};
  std::int64_t categoryByte = -1;  // where the cell's category lies in VTS_nn_0.IFO; -1: unknown
  // The library's verdict: the shift, the break N, layer 1's sectors, and the
  // refusal (quarn::burner::kBreakUsable when the cell can take the break).
  quarn::burner::LayerBreakVerdict verdict{};
  bool usable() const { return verdict.refusal == quarn::burner::kBreakUsable; }
};

struct LayerBreakPlan {
  bool dualLayer = false;                  // the medium has two layers: everything below is set
  std::string medium;                      // "DVD+R DL"
  quarn::burner::LayerBreakImage image{};  // what the rule was told (VIDEO_TS may move)
  bool fitsOneLayer = false;               // the image fits layer 0: no break is needed
  bool found = false;                      // a candidate may take the break
  std::size_t chosen = 0;                  // the best candidate's index, when found
  std::vector<BreakCandidate> candidates;
  std::vector<std::uint32_t> ranking;  // the usable candidates best first, as the rule takes them
  // Why this image gets no break although it needs one (it fits the medium
  // not at all, or no candidate may take the break); empty otherwise.
  std::string problem;
};

// Has the library judge `cells` (with their category bytes, one per cell or
// none) for an image of `imageSectors` whose VIDEO_TS.IFO lies at
// `videoTsSector` and VIDEO_TS.BUP `backupDistance` sectors later (-1: none),
// on a medium whose layer 0 holds `layer0Capacity`, VIDEO_TS free to move.
LayerBreakPlan PlanLayerBreak(const std::vector<quarn::burner::LayerBreakCandidate>& cells,
                              const std::vector<std::int64_t>& categoryBytes, std::int64_t videoTsSector,
                              std::int64_t backupDistance, std::int64_t imageSectors, std::int64_t layer0Capacity);

// The library's verdict on a break at `sector` of the planned image.
quarn::burner::LayerBreakSectorVerdict JudgeBreakSector(const LayerBreakPlan& plan, std::int64_t sector);

}  // namespace videodvd_tool
