// The POSIX side of tools/StandardStreams.h: descriptors 0, 1 and 2.
#include "tools/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace videodvd_tool {

bool OpenClosedStandardStreams() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, which is this one: the ones below are open by now.
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened == descriptor) continue;
    if (opened >= 0) close(opened);
    return false;
  }
  return true;
}

}  // namespace videodvd_tool
