// --non-seamless-break: the library clears the layer-break cell's seamless
// flag in the result tree's copies of its title set's information file and
// backup (quarn::burner::ClearLayerBreakSeamlessFlag); the tool says why when
// it cannot.
#pragma once

#include <cstdint>
#include <string>

#include "quarn/burner/LayerBreak.h"

namespace videodvd_tool {

// Why the flag of the cell whose category lies at `categoryByte` of title set
// `titleSet`'s files could not be cleared: "VTS_01_0.BUP cannot be read", ...
std::string SeamlessFlagFailureText(const quarn::burner::SeamlessFlagResult& result, int titleSet,
                                    std::int64_t categoryByte);

}  // namespace videodvd_tool
