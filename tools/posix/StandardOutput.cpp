// The POSIX side of tools/StandardOutput.h: write(2) on descriptor 1, so that
// no stdio buffer holds bytes back from a pipe when the image ends.
#include "tools/StandardOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace videodvd_tool {

void UseBinaryStandardOutput() {}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

bool StandardOutputIsFile(const std::string& path) {
  struct stat output {};
  struct stat file {};
  return fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && stat(path.c_str(), &file) == 0 &&
         file.st_dev == output.st_dev && file.st_ino == output.st_ino;
}

bool WriteStandardOutput(const void* data, std::size_t count, std::string* why, std::uint64_t* written) {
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
    *written += static_cast<std::uint64_t>(done);
  }
  return true;
}

}  // namespace videodvd_tool
