// --non-seamless-break: the image gets copies of a title set's information
// file and its backup in which the layer-break cell is not seamless, so that
// a player may pause there as it changes layers. The folder is never changed:
// the two nodes of the result tree are turned into stream nodes over modified
// copies of their bytes, read once into memory (information files are small).
#pragma once

#include <cstdint>
#include <string>

#include "quarn/burner/IDataFile.h"

namespace videodvd_tool {

enum class FlagOutcome {
  Cleared,       // both copies now say the cell is not seamless
  AlreadyClear,  // the cell was not seamless: nothing changed
  Failed,        // `why` says what; nothing changed
};

// Clears the seamless bit (quarn::burner::kCellCategorySeamlessBit) of the
// category byte at `categoryByte` of VTS_<titleSet>_0.IFO and VTS_<titleSet>_0.BUP
// in VIDEO_TS of the result tree `root`. Fails when either file cannot be read,
// is too short, or the two differ at that byte.
FlagOutcome ClearSeamlessFlag(quarn::burner::IDataFile* root, int titleSet, std::int64_t categoryByte,
                              std::string* why);

}  // namespace videodvd_tool
