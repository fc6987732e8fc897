// verify's report as a person reads it: the image, what was checked, the
// layer breaks it allows, one line per finding, and the verdict.
#pragma once

#include <string>

#include "tools/Verify.h"

namespace videodvd_tool {

std::string RenderVerifyReport(const VerifyReport& report);

}  // namespace videodvd_tool
