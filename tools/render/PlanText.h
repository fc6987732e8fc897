// plan's text: the table of the result tree and, on dual-layer media, the
// layer break with the best candidates.
#pragma once

#include <ostream>

#include "tools/DualLayer.h"
#include "tools/PlanModel.h"

namespace videodvd_tool {

// The table: start sector, sectors, bytes and name of every item, fillers indented.
void PrintPlanTable(const Plan& plan, std::ostream& out);
// The layer break on a dual-layer medium: where, why, the two layers, the best candidates.
void PrintLayerBreak(const LayerBreakPlan& layerBreak, std::ostream& out);

}  // namespace videodvd_tool
