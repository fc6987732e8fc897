// POSIX backend: the clock and the local zone's offset.
#include <time.h>

#include "platform/Platform.h"

namespace quarn::platform {

namespace {
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kEpochDifference = 11644473600;  // seconds from 1601-01-01 to 1970-01-01
}  // namespace

std::uint64_t GetSystemTimeAsFileTime() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) + kEpochDifference;
  if (seconds < 0) return 0;
  return static_cast<std::uint64_t>(seconds) * kTicksPerSecond + static_cast<std::uint64_t>(now.tv_nsec / 100);
}

std::int64_t LocalOffsetAt(std::uint64_t fileTime) {
  const time_t seconds = static_cast<time_t>(static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kEpochDifference);
  struct tm local {};
  if (::localtime_r(&seconds, &local) == nullptr) return 0;  // beyond what the zone database covers
  return static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

}  // namespace quarn::platform
