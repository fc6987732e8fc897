// verify --json: the report as one JSON object on one line, its separators
// written by hand as the README shows them; "exit" is `status`, the status the
// command exits with.
#pragma once

#include <string>

#include "tools/Verify.h"

namespace videodvd_tool {

std::string RenderVerifyJson(const VerifyReport& report, int status);

}  // namespace videodvd_tool
