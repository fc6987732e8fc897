// The POSIX side of tools/StandardOutput.h: write(2) on descriptor 1, so that
// no stdio buffer holds bytes back from a pipe when the image ends.
#include "tools/StandardOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/Signals.h"

namespace videodvd_tool {

void UseBinaryStandardOutput() {}

void WidenStandardOutputPipe() {
#if defined(F_SETPIPE_SZ)
  struct stat output {};
  if (fstat(STDOUT_FILENO, &output) != 0 || !S_ISFIFO(output.st_mode)) return;
  // Never narrower than it is: its reader may have widened it already.
  const int now = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
  // Beyond /proc/sys/fs/pipe-max-size an ordinary user is refused (EPERM): halve until it fits.
  for (int bytes = kImagePipeBytes; bytes > now && bytes > (64 << 10); bytes /= 2) {
    if (fcntl(STDOUT_FILENO, F_SETPIPE_SZ, bytes) >= 0) return;
  }
#endif
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

bool StandardOutputIsFile(const std::string& path) {
  struct stat output {};
  struct stat file {};
  return fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && stat(path.c_str(), &file) == 0 &&
         file.st_dev == output.st_dev && file.st_ino == output.st_ino;
}

namespace {

// True when standard output is a pipe or socket whose other end is closed.
bool ReaderGone() {
  struct pollfd output {};
  output.fd = STDOUT_FILENO;
  output.events = POLLOUT;
  return poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace

bool WriteStandardOutput(const void* data, std::size_t count, std::string* why, std::uint64_t* written) {
  const StandardOutputWake wake;
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    // A signal cuts a waiting write short (a part written, or EINTR) or, when
    // it comes just before, makes it return at once (EAGAIN): seen here either way.
    const int stop = StopSignal();
    if (stop != 0) {
      // A reader gone away raises SIGPIPE too: a failed write, not a stop.
      if (stop == SIGPIPE && ReaderGone()) *why = std::strerror(EPIPE);
      return false;
    }
    const ssize_t done = write(STDOUT_FILENO, bytes, count);
    if (done < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && StopSignal() != 0))) continue;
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
