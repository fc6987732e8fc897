// The sentences of a dual-layer disc's layer break: why the rule takes a
// cell, why a cell cannot take the break, why no cell can, and a cell as a
// person finds it on the disc. They render the library's verdicts and decide
// nothing.
#pragma once

#include <cstdint>
#include <string>

#include "quarn/burner/LayerBreak.h"
#include "tools/DualLayer.h"

namespace videodvd_tool {

// Why no break may lie at a cell with `verdict` on a medium whose layer 0
// holds `layer0Capacity`: "an interleaved cell", ...; "" when one may.
std::string RefusalText(const quarn::burner::LayerBreakVerdict& verdict, std::int64_t layer0Capacity);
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
