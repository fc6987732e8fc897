// Win32 backend: file handles. A platform::Handle is the HANDLE value itself, so
// kInvalidHandle (all bits set) is INVALID_HANDLE_VALUE and the system enforces
// share modes for every process.
#include <vector>

#include "platform/win32/Win32.h"

namespace quarn::platform {

namespace {

// INVALID_HANDLE_VALUE is also the pseudo handle of the current process, which
// the system would accept (CloseHandle succeeds on it, and worse could follow);
// here it means "no handle", as the platform interface says.
bool IsNoHandle(Handle handle) { return handle == kInvalidHandle; }

}  // namespace

using win32::FromHandle;
using win32::LastError;
using win32::ToHandle;

ErrorCode OpenFile(const std::u16string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   Disposition disposition, std::uint32_t attributes, Handle* handle) {
  *handle = kInvalidHandle;
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  // Truncating is writing: Windows refuses TRUNCATE_EXISTING without write access,
  // but Wine truncates such a file all the same, so a read-only open could lose
  // the file's data. Refused here as Windows refuses it, before the system sees it.
  if (disposition == Disposition::TruncateExisting && (desiredAccess & kGenericWrite) == 0) {
    return kErrorInvalidParameter;
  }
  HANDLE opened = ::CreateFileW(win32::AsWide(system), desiredAccess, shareMode, nullptr,
                                static_cast<DWORD>(disposition), attributes, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  *handle = FromHandle(opened);
  return kSuccess;
}

ErrorCode OpenFileBelow(const std::u16string& folder, const std::u16string& relative, Handle* handle) {
  *handle = kInvalidHandle;
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t end = start;
    while (end < relative.size() && !IsNativeSeparator(relative[end])) ++end;
    const std::u16string name = relative.substr(start, end - start);
    if (name.empty() || name == u"." || name == u"..") return kErrorInvalidName;
    start = end + 1;
  }
  std::u16string path = folder;
  if (!path.empty() && !IsNativeSeparator(path.back())) path += u'\\';
  path += relative;
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  // The reparse point itself, not what it leads to: a link in the last place is refused below.
  HANDLE opened = ::CreateFileW(win32::AsWide(system), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  ErrorCode code = kSuccess;
  if (!::GetFileInformationByHandle(opened, &info)) {
    code = LastError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    code = kErrorCantResolveFilename;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    code = kErrorAccessDenied;
  }
  if (code != kSuccess) {
    ::CloseHandle(opened);
    return code;
  }
  *handle = FromHandle(opened);
  return kSuccess;
}

Handle AdoptNativeHandle(std::intptr_t native) { return static_cast<Handle>(native); }

ErrorCode CreatePipe(Handle* readEnd, Handle* writeEnd) {
  *readEnd = kInvalidHandle;
  *writeEnd = kInvalidHandle;
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  // Not inheritable, with the system's default buffer size.
  if (!::CreatePipe(&reader, &writer, nullptr, 0)) return LastError();
  *readEnd = FromHandle(reader);
  *writeEnd = FromHandle(writer);
  return kSuccess;
}

FileType GetFileType(Handle handle) {
  if (IsNoHandle(handle)) return FileType::Unknown;
  switch (::GetFileType(ToHandle(handle)) & ~FILE_TYPE_REMOTE) {
    case FILE_TYPE_DISK:
      return FileType::Disk;
    case FILE_TYPE_CHAR:
      return FileType::Char;
    case FILE_TYPE_PIPE:
      return FileType::Pipe;
    default:
      return FileType::Unknown;
  }
}

ErrorCode GetFileSize(Handle handle, std::int64_t* size) {
  if (IsNoHandle(handle)) return kErrorInvalidHandle;
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(ToHandle(handle), &value)) return LastError();
  *size = value.QuadPart;
  return kSuccess;
}

ErrorCode GetOpenedFileSize(Handle handle, std::int64_t* size) { return GetFileSize(handle, size); }

ErrorCode ReadFile(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (IsNoHandle(handle)) {
    *done = 0;
    return kErrorInvalidHandle;
  }
  DWORD read = 0;
  const BOOL ok = ::ReadFile(ToHandle(handle), buffer, count, &read, nullptr);
  *done = read;
  if (ok) return kSuccess;
  const ErrorCode code = LastError();
  // A pipe whose writing end is closed reports the end of its data as a broken
  // pipe; callers see the end of data the same way on every platform: 0 bytes.
  if (code == kErrorBrokenPipe && read == 0) return kSuccess;
  return code;
}

ErrorCode ReadFileAt(Handle handle, void* buffer, std::uint32_t count, std::int64_t position, std::uint32_t* done) {
  *done = 0;
  if (IsNoHandle(handle)) return kErrorInvalidHandle;
  if (GetFileType(handle) != FileType::Disk) return kErrorInvalidFunction;
  if (position < 0) return kErrorNegativeSeek;
  if (count == 0) return kSuccess;
  // A read at an offset moves the pointer of a synchronous handle: it is put back.
  LARGE_INTEGER none;
  none.QuadPart = 0;
  LARGE_INTEGER here;
  here.QuadPart = 0;
  if (!::SetFilePointerEx(ToHandle(handle), none, &here, FILE_CURRENT)) return LastError();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position) >> 32);
  DWORD read = 0;
  const BOOL ok = ::ReadFile(ToHandle(handle), buffer, count, &read, &at);
  const ErrorCode code = ok ? kSuccess : LastError();
  ::SetFilePointerEx(ToHandle(handle), here, nullptr, FILE_BEGIN);
  *done = read;
  // At or past the end an offset read fails with ERROR_HANDLE_EOF: the end of data, 0 bytes.
  if (code == ERROR_HANDLE_EOF && read == 0) return kSuccess;
  return code;
}

ErrorCode AdviseSequentialRead(Handle handle) { return IsNoHandle(handle) ? kErrorInvalidHandle : kSuccess; }

ErrorCode WriteFile(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (IsNoHandle(handle)) {
    *done = 0;
    return kErrorInvalidHandle;
  }
  DWORD written = 0;
  const BOOL ok = ::WriteFile(ToHandle(handle), buffer, count, &written, nullptr);
  *done = written;
  return ok ? kSuccess : LastError();
}

ErrorCode SetFilePointer(Handle handle, std::int64_t distance, MoveMethod method, std::int64_t* newPosition) {
  if (IsNoHandle(handle)) return kErrorInvalidHandle;
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER reached;
  reached.QuadPart = 0;
  if (!::SetFilePointerEx(ToHandle(handle), move, &reached, static_cast<DWORD>(method))) return LastError();
  if (newPosition != nullptr) *newPosition = reached.QuadPart;
  return kSuccess;
}

ErrorCode SetEndOfFile(Handle handle) {
  if (IsNoHandle(handle)) return kErrorInvalidHandle;
  return ::SetEndOfFile(ToHandle(handle)) ? kSuccess : LastError();
}

ErrorCode CopyFileData(Handle source, Handle target, std::int64_t count, std::int64_t* copied) {
  *copied = 0;
  // Windows has no in-kernel copy between two open handles; large blocks keep
  // the number of system calls low.
  constexpr std::uint32_t kBlock = 1u << 20;
  std::vector<unsigned char> block;
  while (*copied < count) {
    const std::int64_t left = count - *copied;
    const std::uint32_t want = left < kBlock ? static_cast<std::uint32_t>(left) : kBlock;
    if (block.size() < want) block.resize(want);
    std::uint32_t read = 0;
    const ErrorCode readError = platform::ReadFile(source, block.data(), want, &read);
    if (readError != kSuccess) return readError;
    if (read == 0) break;  // the source ended first
    std::uint32_t written = 0;
    while (written < read) {
      std::uint32_t done = 0;
      const ErrorCode writeError = platform::WriteFile(target, block.data() + written, read - written, &done);
      if (writeError != kSuccess) {
        *copied += written + done;
        return writeError;
      }
      if (done == 0) {
        *copied += written;
        return kErrorDiskFull;  // the system took nothing without saying why
      }
      written += done;
    }
    *copied += read;
  }
  return kSuccess;
}

ErrorCode CloseHandle(Handle handle) {
  if (IsNoHandle(handle)) return kErrorInvalidHandle;
  return ::CloseHandle(ToHandle(handle)) ? kSuccess : LastError();
}

}  // namespace quarn::platform
