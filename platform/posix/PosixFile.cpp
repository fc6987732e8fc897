// POSIX backend: file handles, with Windows share modes enforced between the
// handles of this process.
//
// A handle is the file descriptor itself. Every descriptor that this backend
// opened or adopted has a record in one process-wide table (guarded by a mutex):
// its file identity (device and inode), its access and share bits and its kind.
// OpenFile consults the table before it changes anything, so a refused open
// never truncates the file another handle is using. OpenFileBelow walks from
// its folder name by name with openat and O_NOFOLLOW, so that no link swapped
// in below the folder is followed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform {

namespace {

constexpr std::uint32_t kShareDelete = 4;  // FILE_SHARE_DELETE

struct HandleRecord {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint32_t access = 0;  // kGenericRead | kGenericWrite bits
  std::uint32_t share = 0;   // kShareRead | kShareWrite | kShareDelete bits
  bool shared = false;       // takes part in share checks (opened by path)
  FileType type = FileType::Unknown;
  std::int64_t openedSize = -1;  // a regular file's size in the status the open took; -1 for anything else
  bool hasOpenedStatus = false;  // opened by path: `opened` is the status the open took
  struct stat opened {};
};

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<int, HandleRecord>& Table() {
  static std::map<int, HandleRecord> table;
  return table;
}

FileType TypeOf(const struct stat& status) {
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return FileType::Disk;
  if (S_ISCHR(status.st_mode)) return FileType::Char;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FileType::Pipe;
  return FileType::Unknown;
}

// The record of a handle opened by path on the file `status` describes, with
// the access and share mode its opener asked for.
HandleRecord SharedRecord(const struct stat& status, std::uint32_t access, std::uint32_t share) {
  HandleRecord record;
  record.device = status.st_dev;
  record.inode = status.st_ino;
  record.access = access & (kGenericRead | kGenericWrite);
  record.share = share & (kShareRead | kShareWrite | kShareDelete);
  record.shared = true;
  record.type = TypeOf(status);
  if (S_ISREG(status.st_mode)) record.openedSize = status.st_size;
  record.hasOpenedStatus = true;
  record.opened = status;
  return record;
}

// Windows' rule: each side's access must be allowed by the other side's share mode.
// A handle with no data access (only its attributes) takes no part, on either side.
bool Conflicts(const HandleRecord& open, std::uint32_t access, std::uint32_t share) {
  if (access == 0 || open.access == 0) return false;
  const auto refuses = [](std::uint32_t accessBits, std::uint32_t shareBits) {
    return ((accessBits & kGenericRead) != 0 && (shareBits & kShareRead) == 0) ||
           ((accessBits & kGenericWrite) != 0 && (shareBits & kShareWrite) == 0);
  };
  return refuses(access, open.share) || refuses(open.access, share);
}

int Descriptor(Handle handle) {
  if (handle < 0 || handle > INT32_MAX) return -1;
  return static_cast<int>(handle);
}

// Owns a descriptor until it is handed out; closes it on every early return.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held and holds `fd` instead.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool Lookup(Handle handle, HandleRecord* record) {
  std::lock_guard<std::mutex> lock(TableMutex());
  const auto found = Table().find(Descriptor(handle));
  if (found == Table().end()) return false;
  *record = found->second;
  return true;
}

// Makes the descriptor just opened `fd` (with the open flags `flags`) a handle
// of `access` and `share` bits, as OpenFile describes: a folder is refused,
// O_NONBLOCK is cleared on anything but a regular file, the share modes of the
// handles already open are checked, and `truncate` empties a regular file.
// The caller holds the table's lock.
ErrorCode Register(UniqueFd& fd, int flags, std::uint32_t access, std::uint32_t share, bool truncate, Handle* handle) {
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return posix::FromErrno(errno);
  }
  if (S_ISDIR(status.st_mode)) {
    return kErrorAccessDenied;  // Windows refuses a directory to CreateFile without backup semantics
  }
  // O_NONBLOCK has no effect on a regular file (open(2)), so it may stay there;
  // F_SETFL changes only the status flags, so the flags of the open serve for it.
  if (!S_ISREG(status.st_mode) && ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return posix::FromErrno(errno);
  }
  const HandleRecord record = SharedRecord(status, access, share);
  for (const auto& entry : Table()) {
    const HandleRecord& open = entry.second;
    if (open.shared && open.device == record.device && open.inode == record.inode &&
        Conflicts(open, record.access, record.share)) {
      return kErrorSharingViolation;
    }
  }
  if (truncate && S_ISREG(status.st_mode) && ::ftruncate(fd.get(), 0) != 0) {
    return posix::FromErrno(errno);
  }
  const int owned = fd.release();
  Table()[owned] = record;
  *handle = owned;
  return kSuccess;
}

}  // namespace

namespace posix {

// True when a handle of this process has `native` open without sharing deletion.
bool DeletionRefused(const std::string& native) {
  struct stat status {};
  if (::lstat(native.c_str(), &status) != 0) return false;
  std::lock_guard<std::mutex> lock(TableMutex());
  for (const auto& entry : Table()) {
    const HandleRecord& record = entry.second;
    if (record.shared && record.device == status.st_dev && record.inode == status.st_ino &&
        (record.share & kShareDelete) == 0) {
      return true;
    }
  }
  return false;
}

Handle AdoptOpened(int fd, std::uint32_t access, std::uint32_t share) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return kInvalidHandle;
  const HandleRecord record = SharedRecord(status, access, share);
  std::lock_guard<std::mutex> lock(TableMutex());
  Table()[fd] = record;
  return fd;
}

}  // namespace posix

ErrorCode OpenFile(const std::u16string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   Disposition disposition, std::uint32_t attributes, Handle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kInvalidHandle;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;

  const bool reading = (desiredAccess & kGenericRead) != 0;
  const bool writing = (desiredAccess & kGenericWrite) != 0;
  // O_NONBLOCK only for the open itself: a FIFO would otherwise hold the caller
  // until a peer appears. It is cleared again once anything but a regular file is open.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY;
  bool truncate = false;
  switch (disposition) {
    case Disposition::CreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case Disposition::CreateAlways:
      flags |= O_CREAT;
      truncate = true;
      break;
    case Disposition::OpenExisting:
      break;
    case Disposition::OpenAlways:
      flags |= O_CREAT;
      break;
    case Disposition::TruncateExisting:
      // Windows requires write access to truncate.
      if (!writing) return kErrorInvalidParameter;
      truncate = true;
      break;
    default:
      return kErrorInvalidParameter;
  }
  const mode_t permissions = (attributes & kAttributeReadOnly) != 0 ? 0444 : 0666;

  // The table stays locked from the open to the registration, so two opens of
  // this process cannot both pass the share check.
  std::lock_guard<std::mutex> lock(TableMutex());
  int opened = -1;
  do {
    opened = ::open(native.c_str(), flags, permissions);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return posix::FromErrno(errno, native, false);
  UniqueFd fd(opened);
  return Register(fd, flags, desiredAccess, shareMode, truncate, handle);
}

namespace {

// A path descriptor reaches a folder that may be searched but not listed, as a path does.
#if defined(O_PATH)
constexpr int kSearchFlags = O_CLOEXEC | O_DIRECTORY | O_PATH;
#else
constexpr int kSearchFlags = O_CLOEXEC | O_DIRECTORY | O_RDONLY;
#endif
constexpr int kBelowFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_RDONLY | O_NOFOLLOW;

// The names of the "/"-separated `relative` (in native form), each of which
// must stay inside the folder before it; none for an empty `relative` when
// `allowEmpty`.
ErrorCode SplitBelow(const std::u16string& relative, bool allowEmpty, std::vector<std::string>* names) {
  names->clear();
  if (relative.empty()) return allowEmpty ? kSuccess : kErrorInvalidName;
  std::string below;
  const ErrorCode pathError = posix::ToNativePath(VerbatimPath(relative), &below);
  if (pathError != kSuccess) return pathError;
  for (std::size_t start = 0; start <= below.size();) {
    const std::size_t end = std::min(below.find('/', start), below.size());
    names->push_back(below.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& name : *names) {
    if (name.empty() || name == "." || name == "..") return kErrorInvalidName;
  }
  return kSuccess;
}

// Opens `name` in the folder `at` following no link: a folder with
// kSearchFlags, the last name of a path with kBelowFlags.
ErrorCode OpenNameAt(int at, const std::string& name, bool last, int* fd) {
  int opened = -1;
  do {
    opened = ::openat(at, name.c_str(), last ? kBelowFlags : kSearchFlags | O_NOFOLLOW);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    const int error = errno;
    // Refused with O_NOFOLLOW: ELOOP for a final link, ENOTDIR on some systems for a folder's.
    struct stat entry {};
    if (::fstatat(at, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
      return kErrorCantResolveFilename;
    }
    if (error == ENOENT) return last ? kErrorFileNotFound : kErrorPathNotFound;
    return posix::FromErrno(error);
  }
  *fd = opened;
  return kSuccess;
}

// Opens `folder` (links followed, as a path is) and walks down the first
// `count` of `names` from it, following no link; `*current` holds the last
// folder reached.
ErrorCode WalkBelow(const std::u16string& folder, const std::vector<std::string>& names, std::size_t count,
                    UniqueFd* current) {
  std::string top;
  const ErrorCode pathError = posix::ToNativePath(folder, &top);
  if (pathError != kSuccess) return pathError;
  int opened = -1;
  do {
    opened = ::open(top.c_str(), kSearchFlags);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return posix::FromErrno(errno, top, true);
  current->reset(opened);
  for (std::size_t i = 0; i < count; ++i) {
    const ErrorCode code = OpenNameAt(current->get(), names[i], false, &opened);
    if (code != kSuccess) return code;
    current->reset(opened);
  }
  return kSuccess;
}

}  // namespace

ErrorCode OpenFileBelow(const std::u16string& folder, const std::u16string& relative, Handle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kInvalidHandle;
  std::vector<std::string> names;
  ErrorCode code = SplitBelow(relative, false, &names);
  if (code != kSuccess) return code;
  std::lock_guard<std::mutex> lock(TableMutex());
  UniqueFd current(-1);
  code = WalkBelow(folder, names, names.size() - 1, &current);
  if (code != kSuccess) return code;
  int opened = -1;
  code = OpenNameAt(current.get(), names.back(), true, &opened);
  if (code != kSuccess) return code;
  current.reset(opened);
  return Register(current, kBelowFlags, kGenericRead, kShareRead, false, handle);
}

ErrorCode OpenFolderBelow(const std::u16string& folder, const std::u16string& relative, FolderHandle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kNoFolder;
  std::vector<std::string> names;
  ErrorCode code = SplitBelow(relative, true, &names);
  if (code != kSuccess) return code;
  UniqueFd current(-1);
  code = WalkBelow(folder, names, names.size(), &current);
  if (code != kSuccess) return code;
  *handle = current.release();
  return kSuccess;
}

ErrorCode OpenFileInFolder(FolderHandle folder, const std::u16string& name, Handle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kInvalidHandle;
  if (folder < 0 || folder > INT32_MAX) return kErrorInvalidHandle;
  std::vector<std::string> names;
  const ErrorCode split = SplitBelow(name, false, &names);
  if (split != kSuccess) return split;
  if (names.size() != 1) return kErrorInvalidName;
  std::lock_guard<std::mutex> lock(TableMutex());
  int opened = -1;
  const ErrorCode code = OpenNameAt(static_cast<int>(folder), names.front(), true, &opened);
  if (code != kSuccess) return code;
  UniqueFd current(opened);
  return Register(current, kBelowFlags, kGenericRead, kShareRead, false, handle);
}

ErrorCode QueryOpenedStatus(Handle handle, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  HandleRecord record;
  if (!Lookup(handle, &record) || !record.hasOpenedStatus) return QueryHandleStatus(handle, status);
  posix::FillFileStatus(record.opened, status);
  return kSuccess;
}

Handle AdoptNativeHandle(std::intptr_t native) {
  if (native < 0 || native > INT32_MAX) return kInvalidHandle;
  const int fd = static_cast<int>(native);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return kInvalidHandle;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return kInvalidHandle;
  HandleRecord record;
  record.device = status.st_dev;
  record.inode = status.st_ino;
  const int mode = flags & O_ACCMODE;
  record.access = (mode == O_RDONLY || mode == O_RDWR ? kGenericRead : 0) |
                  (mode == O_WRONLY || mode == O_RDWR ? kGenericWrite : 0);
  record.share = kShareRead | kShareWrite | kShareDelete;
  record.shared = false;  // its opener chose no share mode; it restricts nobody
  record.type = TypeOf(status);
  std::lock_guard<std::mutex> lock(TableMutex());
  Table()[fd] = record;
  return fd;
}

ErrorCode CreatePipe(Handle* readEnd, Handle* writeEnd) {
  if (readEnd == nullptr || writeEnd == nullptr) return kErrorInvalidParameter;
  *readEnd = *writeEnd = kInvalidHandle;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return posix::FromErrno(errno);
  *readEnd = AdoptNativeHandle(ends[0]);
  *writeEnd = AdoptNativeHandle(ends[1]);
  return kSuccess;
}

FileType GetFileType(Handle handle) {
  HandleRecord record;
  if (Lookup(handle, &record)) return record.type;
  struct stat status {};
  const int fd = Descriptor(handle);
  if (fd < 0 || ::fstat(fd, &status) != 0) return FileType::Unknown;
  return TypeOf(status);
}

ErrorCode GetFileSize(Handle handle, std::int64_t* size) {
  if (size == nullptr) return kErrorInvalidParameter;
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
  struct stat status {};
  if (::fstat(Descriptor(handle), &status) != 0) return posix::FromErrno(errno);
  if (S_ISBLK(status.st_mode)) {
    const off_t end = ::lseek(Descriptor(handle), 0, SEEK_END);
    if (end < 0) return posix::FromErrno(errno);
    *size = end;  // the caller's position is its own; FileStream always seeks before reading
    return kSuccess;
  }
  if (record.type != FileType::Disk) return kErrorInvalidFunction;
  *size = status.st_size;
  return kSuccess;
}

ErrorCode GetOpenedFileSize(Handle handle, std::int64_t* size) {
  if (size == nullptr) return kErrorInvalidParameter;
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
  if (record.openedSize < 0) return GetFileSize(handle, size);
  *size = record.openedSize;
  return kSuccess;
}

ErrorCode ReadFile(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
  if ((record.access & kGenericRead) == 0) return kErrorAccessDenied;
  if (count == 0) return kSuccess;
  if (buffer == nullptr) return kErrorInvalidParameter;
  const std::size_t wanted = count > 0x7FFFF000u ? 0x7FFFF000u : count;  // the most one read(2) moves
  ssize_t got = -1;
  do {
    got = ::read(Descriptor(handle), buffer, wanted);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return posix::FromErrno(errno);
  if (done != nullptr) *done = static_cast<std::uint32_t>(got);
  return kSuccess;
}

ErrorCode ReadFileAt(Handle handle, void* buffer, std::uint32_t count, std::int64_t position, std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
  if ((record.access & kGenericRead) == 0) return kErrorAccessDenied;
  if (record.type != FileType::Disk) return kErrorInvalidFunction;
  if (position < 0) return kErrorNegativeSeek;
  if (count == 0) return kSuccess;
  if (buffer == nullptr) return kErrorInvalidParameter;
  const std::size_t wanted = count > 0x7FFFF000u ? 0x7FFFF000u : count;  // the most one read(2) moves
  ssize_t got = -1;
  do {
    got = ::pread(Descriptor(handle), buffer, wanted, static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return posix::FromErrno(errno);
  if (done != nullptr) *done = static_cast<std::uint32_t>(got);
  return kSuccess;
}

ErrorCode AdviseSequentialRead(Handle handle) {
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
#if defined(POSIX_FADV_SEQUENTIAL)
  // A pipe answers ESPIPE: it is read in order whatever it is told.
  static_cast<void>(::posix_fadvise(Descriptor(handle), 0, 0, POSIX_FADV_SEQUENTIAL));
#endif
  return kSuccess;
}

ErrorCode WriteFile(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
  if ((record.access & kGenericWrite) == 0) return kErrorAccessDenied;
  if (count == 0) return kSuccess;
  if (buffer == nullptr) return kErrorInvalidParameter;

  // Writing to a pipe whose reader is gone raises SIGPIPE, which would end the
  // process; Windows reports a broken pipe instead. Block the signal for this
  // thread during the write and consume the one the write raised.
  const bool pipe = record.type == FileType::Pipe;
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  bool alreadyPending = false;
  if (pipe) {
    sigset_t pending;
    sigpending(&pending);
    alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  }
  // A synchronous WriteFile moves every byte or fails; write(2) may stop short
  // (a full disk, a pipe, a signal), so continue until all are out or an error.
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::uint32_t total = 0;
  int error = 0;
  while (total < count) {
    const std::size_t chunk = count - total > 0x7FFFF000u ? 0x7FFFF000u : count - total;
    const ssize_t written = ::write(Descriptor(handle), bytes + total, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (written == 0) {
      error = ENOSPC;
      break;
    }
    total += static_cast<std::uint32_t>(written);
  }
  if (pipe) {
    if (error == EPIPE && !alreadyPending) {
      const struct timespec zero = {0, 0};
      while (sigtimedwait(&pipeSignal, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  if (done != nullptr) *done = total;
  return error != 0 ? posix::FromErrno(error) : kSuccess;
}

ErrorCode SetFilePointer(Handle handle, std::int64_t distance, MoveMethod method, std::int64_t* newPosition) {
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
  int whence = SEEK_SET;
  switch (method) {
    case MoveMethod::Begin:
      whence = SEEK_SET;
      break;
    case MoveMethod::Current:
      whence = SEEK_CUR;
      break;
    case MoveMethod::End:
      whence = SEEK_END;
      break;
    default:
      return kErrorInvalidParameter;
  }
  if (record.type != FileType::Disk) return kErrorInvalidFunction;
  const off_t reached = ::lseek(Descriptor(handle), static_cast<off_t>(distance), whence);
  if (reached < 0) return errno == EINVAL ? kErrorNegativeSeek : posix::FromErrno(errno);
  if (newPosition != nullptr) *newPosition = reached;
  return kSuccess;
}

ErrorCode SetEndOfFile(Handle handle) {
  HandleRecord record;
  if (!Lookup(handle, &record)) return kErrorInvalidHandle;
  if ((record.access & kGenericWrite) == 0) return kErrorAccessDenied;
  if (record.type != FileType::Disk) return kErrorInvalidFunction;
  const int fd = Descriptor(handle);
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0) return posix::FromErrno(errno);
  int result = -1;
  do {
    result = ::ftruncate(fd, here);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return posix::FromErrno(errno);
  return kSuccess;
}

ErrorCode CloseHandle(Handle handle) {
  const int fd = Descriptor(handle);
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    const auto found = Table().find(fd);
    if (found == Table().end()) return kErrorInvalidHandle;
    // Forget the record before the descriptor number can be reused by another open.
    Table().erase(found);
  }
  // Linux releases the descriptor even when close reports EINTR; retrying could close another file.
  if (::close(fd) != 0 && errno != EINTR) return posix::FromErrno(errno);
  return kSuccess;
}

}  // namespace quarn::platform
