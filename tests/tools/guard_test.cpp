// RunGuarded, the last word of the tool's main: whatever escapes a command
// becomes one line on stderr and exit status 2, never the run-time's abort.
#include "tools/Guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

TEST(RunGuardedTest, EscapingExceptionsBecomeAMessageAndStatusTwo) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int status;
    std::string err;
  };
  const std::filesystem::filesystem_error conversion("Cannot convert character sequence",
                                                     std::make_error_code(std::errc::illegal_byte_sequence));
  const Case cases[] = {
      {"a status", [] { return 1; }, 1, ""},
      {"out of memory", []() -> int { throw std::bad_alloc(); }, 2, "videodvd: out of memory\n"},
      {"a std::exception", []() -> int { throw std::runtime_error("the disk went away"); }, 2,
       "videodvd: the disk went away\n"},
      {"a filesystem error", [&]() -> int { throw conversion; }, 2,
       "videodvd: " + std::string(conversion.what()) + "\n"},
      {"not a std::exception", []() -> int { throw 42; }, 2, "videodvd: an unknown exception stopped the run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream err;
    EXPECT_EQ(videodvd_tool::RunGuarded(c.body, err), c.status);
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
