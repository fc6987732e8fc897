// POSIX backend: bulk copies between two open files.
//
// copy_file_range moves the bytes inside the kernel (and lets file systems that
// can share extents do so); where the kernel or the file system refuses it
// (older kernels, copies across file systems on some kernels, special files)
// the copy falls back to read and write through one buffer.
//
// copy_file_range between files that share no extents splices through a pipe
// of 16 pages, and the pages travel whole: when the two positions lie at
// different places within a page (a disc image puts a file at any multiple of
// 2048 bytes), every batch ends in a half-written target page that the next
// batch completes. That made the copy run at about 0.7 times the speed of an
// aligned one; splicing through a pipe of our own of 1 MiB makes the broken
// page 16 times rarer, and such a copy then runs as fast as an aligned one.
// On ext2/3/4, which share no extents, the pipe of our own also beats
// copy_file_range's for aligned copies (1.1 GB: 0.34 s against 0.57 s), so
// there every copy takes it; elsewhere an aligned copy stays with
// copy_file_range, which a file system that shares extents may answer
// without moving the bytes.
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform {

namespace {

constexpr std::size_t kChunk = 8u << 20;
// The pipe of a copy through a pipe of our own (CopiesThroughOwnPipe): the
// largest an ordinary user may ask for by default (/proc/sys/fs/pipe-max-size).
constexpr int kPipeBytes = 1 << 20;
// What copy_file_range's own pipe holds (16 pages of 4 KiB): a shorter copy is one batch either way.
constexpr std::int64_t kOwnPipeFrom = 64 << 10;

bool ValidDescriptor(Handle handle) { return handle >= 0 && handle <= INT32_MAX; }

// The two ends of a pipe, closed when it goes away.
struct Pipe {
  int ends[2] = {-1, -1};
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
};

// The magic number of ext2, ext3 and ext4 in statfs's f_type.
constexpr long kExtMagic = 0xEF53;

// Whether a copy from `in` to `out` goes through a pipe of our own: both have
// positions (neither is a pipe), and these lie at different places within a
// page or `out` lies on a file system that shares no extents.
bool CopiesThroughOwnPipe(int in, int out) {
  const off_t from = ::lseek(in, 0, SEEK_CUR);
  const off_t to = ::lseek(out, 0, SEEK_CUR);
  if (from < 0 || to < 0) return false;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0 && (from - to) % page != 0) return true;
  struct statfs system {};
  return ::fstatfs(out, &system) == 0 && static_cast<long>(system.f_type) == kExtMagic;
}

// Copies through a pipe of kPipeBytes. kErrorNotSupported, with nothing
// copied and `in` where it was, when the system refuses the pipe or the
// splice; the caller then copies another way.
ErrorCode CopyThroughPipe(int in, int out, std::int64_t count, std::int64_t* copied) {
  const off_t start = ::lseek(in, 0, SEEK_CUR);
  Pipe pipe;
  if (start < 0 || ::pipe2(pipe.ends, O_CLOEXEC) != 0) return kErrorNotSupported;
  const int capacity = ::fcntl(pipe.ends[1], F_SETPIPE_SZ, kPipeBytes);
  if (capacity < kPipeBytes) return kErrorNotSupported;
  while (*copied < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count - *copied, capacity));
    const ssize_t got = ::splice(in, nullptr, pipe.ends[1], nullptr, want, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      // A source that cannot be spliced says so before anything has moved.
      if (*copied == 0 && (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)) return kErrorNotSupported;
      return posix::FromErrno(error);
    }
    if (got == 0) return kSuccess;
    std::size_t left = static_cast<std::size_t>(got);
    while (left > 0) {
      const ssize_t put = ::splice(pipe.ends[0], nullptr, out, nullptr, left, 0);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        const int error = put < 0 ? errno : EIO;
        if (*copied == 0 && (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) &&
            left == static_cast<std::size_t>(got)) {
          // The target takes no splices: the bytes still in the pipe are read again by the other way.
          if (::lseek(in, start, SEEK_SET) == start) return kErrorNotSupported;
        }
        return posix::FromErrno(error);
      }
      left -= static_cast<std::size_t>(put);
      *copied += put;
    }
  }
  return kSuccess;
}

ErrorCode CopyByReading(int in, int out, std::int64_t count, std::int64_t* copied) {
  std::vector<char> buffer(kChunk);
  while (*copied < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count - *copied, kChunk));
    ssize_t got = -1;
    do {
      got = ::read(in, buffer.data(), want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return posix::FromErrno(errno);
    if (got == 0) return kSuccess;
    std::size_t written = 0;
    while (written < static_cast<std::size_t>(got)) {
      const ssize_t n = ::write(out, buffer.data() + written, static_cast<std::size_t>(got) - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return posix::FromErrno(errno);
      written += static_cast<std::size_t>(n);
    }
    *copied += got;
  }
  return kSuccess;
}

}  // namespace

ErrorCode CopyFileData(Handle source, Handle target, std::int64_t count, std::int64_t* copied) {
  if (copied == nullptr || count < 0) return kErrorInvalidParameter;
  *copied = 0;
  if (!ValidDescriptor(source) || !ValidDescriptor(target)) return kErrorInvalidHandle;
  const int in = static_cast<int>(source);
  const int out = static_cast<int>(target);
  if (count >= kOwnPipeFrom && CopiesThroughOwnPipe(in, out)) {
    const ErrorCode piped = CopyThroughPipe(in, out, count, copied);
    if (piped != kErrorNotSupported) return piped;
  }
  while (*copied < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count - *copied, 1 << 30));
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Refusals that say "not this way" rather than "this failed".
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF ||
          errno == EPERM) {
        return CopyByReading(in, out, count, copied);
      }
      return posix::FromErrno(errno);
    }
    if (n == 0) return kSuccess;
    *copied += n;
  }
  return kSuccess;
}

}  // namespace quarn::platform
