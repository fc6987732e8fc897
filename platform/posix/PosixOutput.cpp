// POSIX backend: what lies at a destination, durable writes and unnamed files.
//
// Unnamed files are Linux's O_TMPFILE: the file exists only through its
// descriptor until linkat gives it a name, so a process killed halfway leaves
// nothing. Elsewhere the operation reports kErrorNotSupported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform {

namespace {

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
