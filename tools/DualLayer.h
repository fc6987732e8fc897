// The layer break of a dual-layer disc as the tool plans, shows and writes it:
// the library's candidates (every cell of every title) judged for one image on
// one medium, the library's rule picking the best, and the reason why each
// other cell cannot take the break.
//
// The image is planned first without any shift of VIDEO_TS; a candidate's
// break then lies at its cell's first sector once VIDEO_TS moves by the
// candidate's shift (0 to 15 sectors), which puts that sector on a 16-sector
// block. The writer keeps VIDEO_TS.IFO and VIDEO_TS.BUP in different blocks;
// a shift that would join them rules the candidate out here, before the
// writer would refuse it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/burner/LayerBreak.h"

namespace videodvd_tool {

struct BreakCandidate {
  quarn::burner::LayerBreakCandidate cell{};
  std::int64_t categoryByte = -1;  // where the cell's category lies in VTS_nn_0.IFO; -1: unknown
  std::int64_t shift = 0;          // sectors VIDEO_TS moves so that the break is a multiple of 16
  std::int64_t breakSector = 0;    // N, the sectors on layer 0, with that shift
  std::int64_t layer1Sectors = 0;  // what layer 1 then holds
  std::string refusal;             // why no break may lie here; empty when one may
};

struct LayerBreakPlan {
  bool dualLayer = false;            // the medium has two layers: everything below is set
  std::string medium;                // "DVD+R DL"
  std::int64_t layer0Capacity = 0;   // sectors layer 0 holds
  std::int64_t imageSectors = 0;     // the image without a shift of VIDEO_TS
  std::int64_t videoTsSector = -1;   // VIDEO_TS.IFO's first sector in that image; -1: unknown
  std::int64_t backupDistance = -1;  // sectors from VIDEO_TS.IFO to VIDEO_TS.BUP; -1: no BUP
  bool fitsOneLayer = false;         // the image fits layer 0: no break is needed
  bool found = false;                // a candidate may take the break
  std::size_t chosen = 0;            // the best candidate's index, when found
  std::vector<BreakCandidate> candidates;
  // Why this image gets no break although it needs one (it fits the medium
  // not at all, or no candidate may take the break); empty otherwise.
  std::string problem;
};

// Judges `cells` (with their category bytes, one per cell or none) for an
// image of `imageSectors` whose VIDEO_TS.IFO lies at `videoTsSector` and
// VIDEO_TS.BUP `backupDistance` sectors later (-1: none), on a medium whose
// layer 0 holds `layer0Capacity`, and picks the break by the library's rule.
LayerBreakPlan PlanLayerBreak(const std::vector<quarn::burner::LayerBreakCandidate>& cells,
                              const std::vector<std::int64_t>& categoryBytes, std::int64_t videoTsSector,
                              std::int64_t backupDistance, std::int64_t imageSectors, std::int64_t layer0Capacity);

// The usable candidates best first: the order in which the rule would take them.
std::vector<std::size_t> RankedCandidates(const LayerBreakPlan& plan);

// The usable candidate whose break lies at `sector`, or -1.
std::int64_t CandidateAt(const LayerBreakPlan& plan, std::int64_t sector);
// Up to `count` usable candidates whose breaks lie nearest `sector`, nearest first.
std::vector<std::size_t> NearestCandidates(const LayerBreakPlan& plan, std::int64_t sector, std::size_t count);

// Why the rule takes this cell: "not seamless", "a chapter starts here", ...
std::string WhyChosen(const BreakCandidate& candidate);
// Why no candidate may take the break, in one sentence with the counts of each
// reason ("3 cells lie in angle or interleaved blocks, ...").
std::string WhyNoBreak(const LayerBreakPlan& plan);
// 62500 => "0:01:02.500".
std::string PlaybackTime(std::int64_t milliseconds);
// "title set 1, title 2, chapter 3, cell 4 at 0:00:02.000".
std::string DescribeCell(const quarn::burner::LayerBreakCandidate& cell);

}  // namespace videodvd_tool
