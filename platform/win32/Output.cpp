// Win32 backend: what lies at a destination and durable writes. Windows has no
// unnamed files and no permission bits; a rename made by RenameReplacing is
// written through, so a folder needs no flush of its own. An open file that its
// handles do not share for deletion cannot be deleted, which is all a held
// file needs.
#include "platform/win32/Win32.h"

namespace quarn::platform {

using win32::AsWide;
using win32::LastError;
using win32::ToHandle;

ErrorCode QueryEntryStatus(const std::u16string& path, EntryStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  if (!win32::IsPassablePath(path)) return kErrorInvalidName;
  const DWORD attributes = ::GetFileAttributesW(AsWide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    status->kind = EntryKind::SymbolicLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status->kind = EntryKind::Directory;
  } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    status->kind = EntryKind::CharacterDevice;
  } else {
    status->kind = EntryKind::File;
  }
  status->permissions = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return kSuccess;
}

ErrorCode FlushFile(Handle handle) {
  if (handle == kInvalidHandle) return kErrorInvalidHandle;
  if (::FlushFileBuffers(ToHandle(handle))) return kSuccess;
  const ErrorCode code = LastError();
  // A console or a pipe has nothing to flush to a disk.
  return code == kErrorInvalidHandle || code == kErrorInvalidFunction ? kSuccess : code;
}

ErrorCode StartWriteBack(Handle handle, std::int64_t offset, std::int64_t count) {
  static_cast<void>(offset);
  static_cast<void>(count);
  return handle == kInvalidHandle ? kErrorInvalidHandle : kSuccess;
}

ErrorCode FlushDirectory(const std::u16string& path) {
  if (!win32::IsPassablePath(path)) return kErrorInvalidName;
  return kSuccess;
}

ErrorCode CreateUnnamedFile(const std::u16string& folder, Handle* handle) {
  if (handle != nullptr) *handle = kInvalidHandle;
  static_cast<void>(folder);
  return kErrorNotSupported;
}

ErrorCode NameUnnamedFile(Handle handle, const std::u16string& path) {
  static_cast<void>(handle);
  static_cast<void>(path);
  return kErrorNotSupported;
}

ErrorCode HoldFile(Handle handle, const std::u16string& path, Handle* hold) {
  static_cast<void>(path);
  if (hold == nullptr) return kErrorInvalidParameter;
  *hold = kInvalidHandle;
  // The writer's own handle, open without FILE_SHARE_DELETE, keeps every other process from deleting the file.
  return handle == kInvalidHandle ? kErrorInvalidHandle : kSuccess;
}

ErrorCode DeleteAbandonedFile(const std::u16string& path) {
  if (!win32::IsPassablePath(path)) return kErrorInvalidName;
  // No access asked, and the entry itself, not what a link leads to.
  HANDLE entry = ::CreateFileW(AsWide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = ::GetFileInformationByHandle(entry, &info);
  const ErrorCode error = known ? kSuccess : LastError();
  const DWORD type = ::GetFileType(entry);
  ::CloseHandle(entry);
  if (!known) return error;
  constexpr DWORD kNotAWritersFile =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
  if ((info.dwFileAttributes & kNotAWritersFile) != 0 || type != FILE_TYPE_DISK || info.nNumberOfLinks != 1) {
    return kErrorAccessDenied;
  }
  // A sharing violation while its writer still has it open.
  if (!::DeleteFileW(AsWide(path))) return LastError();
  return kSuccess;
}

ErrorCode ResolvedPath(const std::u16string& path, std::u16string* resolved) {
  if (resolved == nullptr) return kErrorInvalidParameter;
  if (!win32::IsPassablePath(path)) return kErrorInvalidName;
  // Backup semantics open folders too; no access is asked, only the name.
  HANDLE opened = ::CreateFileW(AsWide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  std::u16string buffer(512, u'\0');
  DWORD length = ::GetFinalPathNameByHandleW(opened, AsWide(&buffer[0]), static_cast<DWORD>(buffer.size()), 0);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(opened, AsWide(&buffer[0]), static_cast<DWORD>(buffer.size()), 0);
  }
  const ErrorCode code = length == 0 || length >= buffer.size() ? LastError() : kSuccess;
  ::CloseHandle(opened);
  if (code != kSuccess) return code;
  buffer.resize(length);
  if (buffer.compare(0, 8, u"\\\\?\\UNC\\") == 0) {
    buffer = u"\\\\" + buffer.substr(8);
  } else if (buffer.compare(0, 4, u"\\\\?\\") == 0) {
    buffer = buffer.substr(4);
  }
  *resolved = buffer;
  return kSuccess;
}

ErrorCode SetFilePermissions(Handle handle, std::uint32_t permissions) {
  static_cast<void>(permissions);
  return handle == kInvalidHandle ? kErrorInvalidHandle : kSuccess;
}

}  // namespace quarn::platform
