// The sentences of what a build of the information files refused or found
// (see DescribeLayoutDiagnostic and DescribeLayoutFinding in
// LayoutDiagnostic.h), for the layers above the layout.
#pragma once

#include <cstdint>
#include <string>

#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"

namespace layout_text {

// "VTS_01_0.BUP is 12 sectors long, but VTS_01_0.IFO is 13 (title set 1 of 2)".
std::string DescribeDiagnostic(const quarn::burner::LayoutDiagnostic& diagnostic);
// "VTS_02_0.IFO will start at sector 1450, VIDEO_TS.IFO names 1447", with the
// file that shifts it where the library names one.
std::string DescribeFinding(const quarn::burner::LayoutFinding& finding);
// Why a cell with `verdict` cannot take the break (DescribeLayerBreakRefusal).
std::string DescribeRefusal(const quarn::burner::LayerBreakVerdict& verdict, std::int64_t layer0Capacity);

// 2086912 => "2,086,912"; a negative value counts as 0.
std::string Thousands(std::int64_t value);
// Copies `text` as the exported functions hand out their sentences: at most
// `capacity` - 1 bytes and a terminating zero into `buffer` (null when
// `capacity` is 0); returns the whole length.
std::uint32_t CopyOut(const std::string& text, char* buffer, std::uint32_t capacity);

}  // namespace layout_text
