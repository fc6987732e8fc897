// The Windows side of tools/StandardStreams.h: the C runtime's descriptors 0, 1
// and 2 and the streams over them. The libraries open files as system handles,
// which never take a descriptor's place; what a closed one costs here is that
// the tool's own writes to it fail, so each is opened on NUL all the same.
#include "tools/StandardStreams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace videodvd_tool {

bool OpenClosedStandardStreams() {
  std::FILE* const streams[] = {stdin, stdout, stderr};
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // -1: the descriptor is closed; -2: it is open on no system handle (no console).
    if (_get_osfhandle(descriptor) != -1 && _get_osfhandle(descriptor) != -2) continue;
    std::FILE* reopened = nullptr;
    if (freopen_s(&reopened, "NUL", descriptor == 0 ? "r" : "w", streams[descriptor]) != 0) return false;
    if (_fileno(streams[descriptor]) != descriptor) {
      if (_dup2(_fileno(streams[descriptor]), descriptor) != 0) return false;
    }
  }
  return true;
}

}  // namespace videodvd_tool
