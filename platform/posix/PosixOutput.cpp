// POSIX backend: what lies at a destination, durable writes and unnamed files.
//
// Unnamed files are Linux's O_TMPFILE: the file exists only through its
// descriptor until linkat gives it a name, so a process killed halfway leaves
// nothing. Elsewhere the operation reports kErrorNotSupported.
//
// A held file carries an exclusive flock. The lock belongs to the open file, so
// the system drops it when the last descriptor of the writer goes, however the
// writer ends (kill -9 included): a file under lock is a live writer's, one
// without is left over.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform {

namespace {

constexpr std::uint32_t kShareDelete = 4;  // FILE_SHARE_DELETE

int Descriptor(Handle handle) {
  if (handle < 0 || handle > INT32_MAX) return -1;
  return static_cast<int>(handle);
}

EntryKind EntryKindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
  if (S_ISCHR(mode)) return EntryKind::CharacterDevice;
  if (S_ISBLK(mode)) return EntryKind::BlockDevice;
  if (S_ISFIFO(mode)) return EntryKind::Pipe;
  if (S_ISSOCK(mode)) return EntryKind::Socket;
  return EntryKind::Other;
}

}  // namespace

ErrorCode QueryEntryStatus(const std::u16string& path, EntryStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  struct stat result {};
  if (::lstat(native.c_str(), &result) != 0) return posix::FromErrno(errno, native, false);
  status->kind = EntryKindOf(result.st_mode);
  status->permissions = static_cast<std::uint32_t>(result.st_mode & 07777);
  return kSuccess;
}

ErrorCode FlushFile(Handle handle) {
  const int fd = Descriptor(handle);
  if (fd < 0) return kErrorInvalidHandle;
  int result = -1;
  do {
    result = ::fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  // A pipe or a terminal has nothing to flush.
  if (result != 0 && errno != EINVAL && errno != EROFS) return posix::FromErrno(errno);
  return kSuccess;
}

ErrorCode StartWriteBack(Handle handle, std::int64_t offset, std::int64_t count) {
  const int fd = Descriptor(handle);
  if (fd < 0) return kErrorInvalidHandle;
#if defined(SYNC_FILE_RANGE_WRITE)
  // A pipe or a file system that cannot start it early has everything left for FlushFile.
  if (offset >= 0 && count > 0) static_cast<void>(::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE));
#else
  static_cast<void>(offset);
  static_cast<void>(count);
#endif
  return kSuccess;
}

ErrorCode ReserveFileSpace(Handle handle, std::int64_t size) {
  const int fd = Descriptor(handle);
  if (fd < 0) return kErrorInvalidHandle;
  if (size < 0) return kErrorInvalidParameter;
  if (size == 0) return kSuccess;
#if defined(FALLOC_FL_KEEP_SIZE)
  int result = -1;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return kSuccess;
  // A pipe, or a file system that allocates only as it writes.
  if (errno == EOPNOTSUPP || errno == ENOSYS || errno == ESPIPE || errno == ENODEV) return kErrorNotSupported;
  return posix::FromErrno(errno);
#else
  return kErrorNotSupported;
#endif
}

ErrorCode FlushDirectory(const std::u16string& path) {
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  int fd = -1;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return posix::FromErrno(errno, native, true);
  int result = -1;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  // Some file systems cannot sync a folder (EINVAL); their entries are as durable as they get.
  if (result != 0 && error != EINVAL && error != EROFS) return posix::FromErrno(error);
  return kSuccess;
}

ErrorCode CreateUnnamedFile(const std::u16string& folder, Handle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kInvalidHandle;
#if defined(O_TMPFILE)
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(folder, &native);
  if (pathError != kSuccess) return pathError;
  int fd = -1;
  do {
    fd = ::open(native.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Kernels and file systems without unnamed files answer with one of these.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return kErrorNotSupported;
    // The folder itself is what is missing, as Windows says of a file created in a missing folder.
    if (errno == ENOENT || errno == ENOTDIR) return kErrorPathNotFound;
    return posix::FromErrno(errno);
  }
  *handle = posix::AdoptOpened(fd, kGenericWrite, kShareRead);
  if (*handle == kInvalidHandle) {
    ::close(fd);
    return kErrorInvalidHandle;
  }
  return kSuccess;
#else
  static_cast<void>(folder);
  return kErrorNotSupported;
#endif
}

ErrorCode NameUnnamedFile(Handle handle, const std::u16string& path) {
  const int fd = Descriptor(handle);
  if (fd < 0) return kErrorInvalidHandle;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  // Through /proc, since linkat with AT_EMPTY_PATH needs a privilege an
  // ordinary user lacks; following the descriptor's link reaches the same file.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, native.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return kErrorFileExists;
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return kErrorNotSupported;
    return posix::FromErrno(errno, native, false);
  }
  return kSuccess;
}

ErrorCode HoldFile(Handle handle, const std::u16string& path, Handle* hold) {
  if (hold == nullptr) return kErrorInvalidParameter;
  *hold = kInvalidHandle;
  const int fd = Descriptor(handle);
  if (fd < 0) return kErrorInvalidHandle;
  std::string native;
  if (!path.empty()) {
    const ErrorCode pathError = posix::ToNativePath(path, &native);
    if (pathError != kSuccess) return pathError;
  }
  // Waits only while a DeleteAbandonedFile elsewhere looks at the file, which it does in a moment.
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) return posix::FromErrno(errno);
  if (!native.empty()) {
    // Between the file's creation and the lock, a DeleteAbandonedFile may have taken it for a leftover.
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0) return posix::FromErrno(errno);
    if (::lstat(native.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      return kErrorFileNotFound;
    }
  }
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return posix::FromErrno(errno);
  // No data access through it: it takes no part in share checks.
  *hold = posix::AdoptOpened(copy, 0, kShareRead | kShareWrite | kShareDelete);
  if (*hold == kInvalidHandle) {
    ::close(copy);
    return kErrorInvalidHandle;
  }
  return kSuccess;
}

ErrorCode DeleteAbandonedFile(const std::u16string& path) {
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  struct stat named {};
  if (::lstat(native.c_str(), &named) != 0) return posix::FromErrno(errno, native, false);
  // Never a link, a device or a file that has a name elsewhere too: only what a writer made and named once.
  if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid() || named.st_nlink != 1) return kErrorAccessDenied;
  if (posix::DeletionRefused(native)) return kErrorSharingViolation;
  int fd = -1;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return posix::FromErrno(errno, native, false);
  ErrorCode result = kSuccess;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    result = posix::FromErrno(errno);
  } else if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    result = kErrorSharingViolation;  // replaced since it was looked at
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = errno == EWOULDBLOCK ? kErrorSharingViolation : kErrorAccessDenied;
  } else {
    // Under the lock no writer can take it up; the name must still be this file's alone.
    struct stat again {};
    if (::lstat(native.c_str(), &again) != 0 || again.st_dev != opened.st_dev || again.st_ino != opened.st_ino ||
        again.st_nlink != 1) {
      result = kErrorSharingViolation;
    } else if (::unlink(native.c_str()) != 0) {
      result = posix::FromErrno(errno, native, false);
    }
  }
  ::close(fd);
  return result;
}

ErrorCode ResolvedPath(const std::u16string& path, std::u16string* resolved) {
  if (resolved == nullptr) return kErrorInvalidParameter;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  char* real = ::realpath(native.c_str(), nullptr);
  if (real == nullptr) return posix::FromErrno(errno, native, false);
  *resolved = posix::Utf8ToUtf16(real);
  std::free(real);
  return kSuccess;
}

ErrorCode SetFilePermissions(Handle handle, std::uint32_t permissions) {
  const int fd = Descriptor(handle);
  if (fd < 0) return kErrorInvalidHandle;
  if (::fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) return posix::FromErrno(errno);
  return kSuccess;
}

}  // namespace quarn::platform
