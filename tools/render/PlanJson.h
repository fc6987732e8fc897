// The JSON objects of plan --json and size --json, one a line, their
// separators written by hand as the README shows them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/DualLayer.h"
#include "tools/PlanModel.h"

namespace videodvd_tool {

// plan --json: the folder, the outcome, every item, the warnings, the image
// and, on dual-layer media, the "layer_break" member.
void PrintPlanJson(const Plan& plan, std::ostream& out);

// size --json: {"sectors": N, "bytes": N}, on dual-layer media with the
// layer-0 capacity and the break sector of `layerBreak`'s candidate
// `breakCandidate` (null when -1), in the names plan --json and verify --json use.
std::string SizeJson(std::uint64_t sectors, std::uint64_t bytes, const LayerBreakPlan& layerBreak,
                     std::int64_t breakCandidate);
// size --json when size refuses: {"sectors": null, "bytes": null, "exit": N,
// "message": "why"}.
std::string SizeRefusalJson(int status, const std::string& message);

}  // namespace videodvd_tool
