// The Windows side of tools/StandardOutput.h: the C runtime's descriptor 1 in
// binary mode, so that no byte of the image is taken for a line end.
#include "tools/StandardOutput.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

namespace videodvd_tool {

void UseBinaryStandardOutput() { _setmode(1, _O_BINARY); }

bool StdoutIsTerminal() { return _isatty(1) != 0; }

bool WriteStandardOutput(const void* data, std::size_t count, std::string* why) {
  const char* bytes = static_cast<const char*>(data);
  constexpr std::size_t kMostAtOnce = 1u << 30;  // _write takes an unsigned int
  while (count > 0) {
    const unsigned int want = static_cast<unsigned int>(count < kMostAtOnce ? count : kMostAtOnce);
    const int done = _write(1, bytes, want);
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
