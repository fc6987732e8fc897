// The sentences of what a build of the information files refused or found,
// in the same words as the tool's check command uses for a folder.
#pragma once

#include <string>

#include "quarn/burner/LayoutDiagnostic.h"

namespace quarn::verify {

// "VTS_01_0.BUP is 3 sectors long, but VTS_01_0.IFO is 2 (title set 1 of 2)".
std::string DescribeDiagnostic(const burner::LayoutDiagnostic& diagnostic);
// "VTS_02_0.IFO will start at sector 1450, VIDEO_TS.IFO names 1447".
std::string DescribeFinding(const burner::LayoutFinding& finding);

}  // namespace quarn::verify
