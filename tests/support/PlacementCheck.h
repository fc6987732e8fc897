// An independent placement check for the tests: after a successful build, does
// every file of VIDEO_TS start where the information files name it?
//
// It reads the sector fields of VIDEO_TS.IFO and of every VTS_nn_0.IFO itself,
// through the nodes of the result tree, without the layout code or the IFO
// model, and compares them with the result tree counted as a writer lays it
// out (each file in whole sectors, its bytes rounded up). The library's own
// placement findings are checked against it.
#pragma once

#include <string>
#include <vector>

#include "quarn/burner/IDataFile.h"

namespace testsupport {

// One sentence per file that will not start where its information file names it,
// such as "VTS_02_0.IFO will start at sector 1450, VIDEO_TS.IFO names 1447",
// followed by the cause where a partial-sector file before it explains it: the
// same sentences as the tool prints. `checked` (when not null) receives the
// number of files whose start was compared, so a caller can tell a clean result
// from one that had nothing to compare.
std::vector<std::string> CheckPlacement(quarn::burner::IDataFile* root, int* checked = nullptr);

}  // namespace testsupport
