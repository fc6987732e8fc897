// The sentences of what a build of the information files refused or found
// (see DescribeLayoutDiagnostic and DescribeLayoutFinding in
// LayoutDiagnostic.h), for the layers above the layout.
#pragma once

#include <string>

#include "quarn/burner/LayoutDiagnostic.h"

namespace layout_text {

// "VTS_01_0.BUP is 12 sectors long, but VTS_01_0.IFO is 13 (title set 1 of 2)".
std::string DescribeDiagnostic(const quarn::burner::LayoutDiagnostic& diagnostic);
// "VTS_02_0.IFO will start at sector 1450, VIDEO_TS.IFO names 1447", with the
// file that shifts it where the library names one.
std::string DescribeFinding(const quarn::burner::LayoutFinding& finding);

}  // namespace layout_text
