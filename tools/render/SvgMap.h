// The disc layout as an SVG picture: the video manager and each title set as a
// band, each file as a labelled block whose width grows with its size (with a
// minimum so that small files stay visible), filler sectors hatched, start
// sectors marked under each block.
#pragma once

#include <string>

#include "tools/PlanModel.h"

namespace videodvd_tool {

// The whole SVG document for the VIDEO_TS items of `plan`.
std::string RenderSvgMap(const Plan& plan);

}  // namespace videodvd_tool
