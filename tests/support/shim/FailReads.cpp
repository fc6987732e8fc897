// A library to preload (LD_PRELOAD) into a program under test that makes the
// reads of one file fail as a damaged disc or a failing drive makes them fail,
// with EIO, at the bytes the test names:
//
//   VIDEODVD_FAIL_READS_FILE    the file (any path naming it: it is found by its device and inode)
//   VIDEODVD_FAIL_READS_RANGES  its bad bytes, "FIRST-END[,FIRST-END...]", END not included
//   VIDEODVD_FAIL_READS_AS      "eof": a read of a bad byte finds the end of the file instead (a
//                               reading that ends early, as some file systems give it); else EIO
//
// A read that starts on a bad byte fails with EIO; one that starts before bad
// bytes and runs into them returns the bytes before them, as the kernel gives
// a short read before a bad block. Every other read, of this file or another,
// goes to the system unchanged. read, pread and their fortified and 64-bit
// forms are covered, and the in-kernel copies that read the file (splice and
// copy_file_range from it, as the image writer copies a file); nothing else is.
// Linux and other systems with LD_PRELOAD and dlsym(RTLD_NEXT) only.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct Range {
  off_t first;
  off_t end;
};

constexpr int kMaxRanges = 64;

struct Plan {
  bool parsed = false;
  bool asEnd = false;  // a bad byte reads as the end of the file, not as EIO
  bool known = false;  // the file was found: `device` and `inode` name it
  dev_t device = 0;
  ino_t inode = 0;
  Range ranges[kMaxRanges] = {};
  int count = 0;
};

Plan& ThePlan() {
  static Plan plan;
  if (!plan.parsed) {
    plan.parsed = true;
    const char* as = std::getenv("VIDEODVD_FAIL_READS_AS");
    plan.asEnd = as != nullptr && std::strcmp(as, "eof") == 0;
    const char* ranges = std::getenv("VIDEODVD_FAIL_READS_RANGES");
    for (const char* p = ranges; p != nullptr && *p != '\0' && plan.count < kMaxRanges;) {
      char* end = nullptr;
      const long long first = std::strtoll(p, &end, 10);
      if (end == p || *end != '-') break;
      p = end + 1;
      const long long last = std::strtoll(p, &end, 10);
      if (end == p) break;
      plan.ranges[plan.count++] = {static_cast<off_t>(first), static_cast<off_t>(last)};
      p = *end == ',' ? end + 1 : end;
    }
  }
  if (!plan.known) {
    // Looked up until found: the program may read other files before the test's one exists.
    const char* file = std::getenv("VIDEODVD_FAIL_READS_FILE");
    struct stat status {};
    if (file != nullptr && *file != '\0' && ::stat(file, &status) == 0) {
      plan.known = true;
      plan.device = status.st_dev;
      plan.inode = status.st_ino;
    }
  }
  return plan;
}

bool IsTheFile(int fd) {
  const Plan& plan = ThePlan();
  if (!plan.known || plan.count == 0) return false;
  struct stat status {};
  return ::fstat(fd, &status) == 0 && status.st_dev == plan.device && status.st_ino == plan.inode;
}

// How many of `count` bytes from `offset` may be read: all of them, or those
// before the first bad byte; -1 when `offset` itself is bad.
long long Allowed(off_t offset, size_t count) {
  const Plan& plan = ThePlan();
  long long allowed = static_cast<long long>(count);
  for (int i = 0; i < plan.count; ++i) {
    const Range& r = plan.ranges[i];
    if (offset >= r.first && offset < r.end) return -1;
    if (r.first > offset && r.first - offset < allowed) allowed = r.first - offset;
  }
  return allowed;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using ReadFunction = ssize_t (*)(int, void*, size_t);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

// The bytes of the read of `count` at `offset` that the system may read
// (none: the read finds the end); -1, with errno EIO, when the read fails.
long long Cut(int fd, off_t offset, size_t count) {
  if (count == 0 || offset < 0 || !IsTheFile(fd)) return static_cast<long long>(count);
  const long long allowed = Allowed(offset, count);
  if (allowed >= 0) return allowed;
  if (ThePlan().asEnd) return 0;
  errno = EIO;
  return -1;
}

ssize_t FailingRead(int fd, void* buffer, size_t count) {
  static const ReadFunction next = Next<ReadFunction>("read");
  const int saved = errno;
  const off_t at = IsTheFile(fd) ? ::lseek(fd, 0, SEEK_CUR) : -1;
  errno = saved;
  const long long allowed = Cut(fd, at, count);
  if (allowed < 0) return -1;
  return next(fd, buffer, static_cast<size_t>(allowed));
}

ssize_t FailingPread(const char* name, int fd, void* buffer, size_t count, off_t offset) {
  const PreadFunction next = Next<PreadFunction>(name);
  const long long allowed = Cut(fd, offset, count);
  if (allowed < 0) return -1;
  return next(fd, buffer, static_cast<size_t>(allowed), offset);
}

// A copy inside the kernel of `count` bytes from `fd` (at `*offset`, or at its
// position when `offset` is null), cut as a read is: the bytes the copy may
// move, or -1 with errno EIO.
long long CutCopy(int fd, const loff_t* offset, size_t count) {
  if (!IsTheFile(fd)) return static_cast<long long>(count);
  const int saved = errno;
  const off_t at = offset != nullptr ? static_cast<off_t>(*offset) : ::lseek(fd, 0, SEEK_CUR);
  errno = saved;
  return Cut(fd, at, count);
}

using SpliceFunction = ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int);
using CopyRangeFunction = ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int);

}  // namespace

// The build hides every symbol by default; these must be seen to stand in for the system's.
#define VIDEODVD_INTERPOSED __attribute__((visibility("default")))

extern "C" {

VIDEODVD_INTERPOSED ssize_t read(int fd, void* buffer, size_t count) { return FailingRead(fd, buffer, count); }
VIDEODVD_INTERPOSED ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
  return FailingRead(fd, buffer, count);
}
VIDEODVD_INTERPOSED ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  return FailingPread("pread", fd, buffer, count, offset);
}
VIDEODVD_INTERPOSED ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  return FailingPread("pread64", fd, buffer, count, offset);
}

VIDEODVD_INTERPOSED ssize_t splice(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t count,
                                   unsigned int flags) {
  static const SpliceFunction next = Next<SpliceFunction>("splice");
  const long long allowed = CutCopy(in, inOffset, count);
  if (allowed < 0) return -1;
  if (allowed == 0 && count > 0) return 0;
  return next(in, inOffset, out, outOffset, static_cast<size_t>(allowed), flags);
}
VIDEODVD_INTERPOSED ssize_t copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t count,
                                            unsigned int flags) {
  static const CopyRangeFunction next = Next<CopyRangeFunction>("copy_file_range");
  const long long allowed = CutCopy(in, inOffset, count);
  if (allowed < 0) return -1;
  if (allowed == 0 && count > 0) return 0;
  return next(in, inOffset, out, outOffset, static_cast<size_t>(allowed), flags);
}

}  // extern "C"
