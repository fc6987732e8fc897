// POSIX backend: bulk copies between two open files.
//
// copy_file_range moves the bytes inside the kernel (and lets file systems that
// can share extents do so); where the kernel or the file system refuses it
// (older kernels, copies across file systems on some kernels, special files)
// the copy falls back to read and write through one buffer.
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

bool ValidDescriptor(Handle handle) { return handle >= 0 && handle <= INT32_MAX; }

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
