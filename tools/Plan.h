// Flattens a result tree of the library into the tool's Plan.
#pragma once

#include <string>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IVideoDVD.h"
#include "tools/PlanModel.h"

namespace videodvd_tool {

// Every node below and including `root` (the result tree of `dvd`) in
// pre-order (a folder, then its children in list order). Items directly in the
// root's VIDEO_TS folder get their start sector as the library lays them out
// (GetResultFileStarts): the whole sectors of the items before them in that
// folder, from the first sector of VIDEO_TS.IFO.
void FlattenTree(quarn::burner::IDataFile* root, quarn::burner::IVideoDVD* dvd, Plan* plan);

}  // namespace videodvd_tool
