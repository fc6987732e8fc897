// Flattens a result tree of the library into the tool's Plan.
#pragma once

#include <string>

#include "quarn/burner/IDataFile.h"
#include "tools/PlanModel.h"

namespace videodvd_tool {

// Every node below and including `root` in pre-order (a folder, then its children
// in list order). Items directly in the root's VIDEO_TS folder get their start
// sector: the whole sectors of the items before them in that folder.
void FlattenTree(quarn::burner::IDataFile* root, Plan* plan);

}  // namespace videodvd_tool
