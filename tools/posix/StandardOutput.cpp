// The POSIX side of tools/StandardOutput.h: write(2) on descriptor 1, so that
// no stdio buffer holds bytes back from a pipe when the image ends.
#include "tools/StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace videodvd_tool {

void UseBinaryStandardOutput() {}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

bool WriteStandardOutput(const void* data, std::size_t count, std::string* why) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t done = write(STDOUT_FILENO, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      *why = done < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace videodvd_tool
