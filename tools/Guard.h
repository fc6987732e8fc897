// The tool's last word on an exception that no command turned into a sentence.
#pragma once

#include <functional>
#include <ostream>

namespace videodvd_tool {

// Runs `body` and returns its exit status. An exception that escapes it becomes
// "videodvd: " and what the exception says on `err`, and status 2 (kExitUsage),
// so that a caller sees a message and a stable status instead of the run-time
// library's abort. std::bad_alloc is reported without allocating.
int RunGuarded(const std::function<int()>& body, std::ostream& err);

}  // namespace videodvd_tool
