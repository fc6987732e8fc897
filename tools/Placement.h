// The tool's own placement check: after a successful build, does every file of
// VIDEO_TS start where the information files name it?
//
// The library tolerates some inconsistent discs (a negative filler is taken as
// 0; a file that is not a whole number of sectors is counted in whole sectors
// but written rounded up), so a build can succeed although files will not start
// where the information files say. This check reads the sector fields of
// VIDEO_TS.IFO and of every VTS_nn_0.IFO itself, independently of the library,
// and compares them with the plan (whole sectors rounded up, as written).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/PlanModel.h"

namespace videodvd_tool {

// Reads `count` bytes at `offset` of the file `name` of VIDEO_TS into `out`;
// false when the file is missing or shorter.
using FileReader = std::function<bool(const std::string& name, std::uint64_t offset, std::size_t count,
                                      std::string* out)>;

// One sentence per file that will not start where its information file names it,
// such as "VTS_02_0.IFO will start at sector 1450, VIDEO_TS.IFO names 1447",
// followed by the cause where a partial-sector file before it explains it.
// `checked` (when not null) receives the number of files whose start was compared,
// so a caller can tell a clean result from one that had nothing to compare.
std::vector<std::string> CheckPlacement(const Plan& plan, const FileReader& read, int* checked = nullptr);

}  // namespace videodvd_tool
