// Win32 backend: what lies at a destination and durable writes. Windows has no
// unnamed files and no permission bits; a rename made by RenameReplacing is
// written through, so a folder needs no flush of its own. An open file that its
// handles do not share for deletion cannot be deleted, which is all a held
// file needs.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32.h"

// Needs the declarations of <windows.h> before it.
#include <winternl.h>

namespace quarn::platform {

using win32::AsWide;
using win32::LastError;
using win32::ToHandle;

namespace {

// The last name of `path`: "C:\x\out.iso." => "out.iso.", "C:out" => "out", "x\" => "".
std::u16string LastName(const std::u16string& path) {
  const std::size_t separator = path.find_last_of(u"\\/");
  if (separator != std::u16string::npos) return path.substr(separator + 1);
  return path.size() >= 2 && path[1] == u':' ? path.substr(2) : path;
}

// EntryKind::DeviceName or EntryKind::DroppedEnding for a path whose last name
// the system would not keep, File for one it keeps.
EntryKind NameKind(const std::u16string& path) {
  if (win32::IsExtendedPath(path)) return EntryKind::File;
  // The system's own rules say which names are its devices' (Wine, as Windows
  // long did, counts "nul.txt" as NUL): such a path comes back in their namespace.
  std::u16string full;
  if (win32::FullPath(path, &full) == kSuccess && win32::IsDevicePath(full)) {
    return EntryKind::DeviceName;
  }
  const std::u16string name = LastName(path);
  if (!name.empty() && name != u"." && name != u".." && (name.back() == u'.' || name.back() == u' ')) {
    return EntryKind::DroppedEnding;
  }
  return EntryKind::File;
}

// What GetFinalPathNameByHandleW reports when the path does not fit the buffer.
constexpr ErrorCode kMoreData = ERROR_MORE_DATA;

// The path of the file open on `handle` in the form GetFinalPathNameByHandleW
// gives ("\\?\C:\x"), made from its object's name when that is a path of a
// drive or a share ("\??\C:\x", "\??\UNC\server\share\x"), as Wine names its
// files. Wine's GetFinalPathNameByHandleW reads that name into a buffer of
// MAX_PATH and fails with ERROR_MORE_DATA for a longer one, whatever buffer it
// is given. A name of another form (a volume's "\Device\...") fails as it did.
ErrorCode PathFromObjectName(HANDLE handle, std::u16string* path) {
  // NtQueryObject has no import library of its own in every toolchain; every
  // process has ntdll.dll loaded.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const FARPROC found = ntdll != nullptr ? ::GetProcAddress(ntdll, "NtQueryObject") : nullptr;
  if (found == nullptr) return kMoreData;
  const auto query = reinterpret_cast<decltype(&::NtQueryObject)>(reinterpret_cast<void (*)()>(found));
  // An OBJECT_NAME_INFORMATION, its UNICODE_STRING pointing into the same block.
  std::vector<unsigned char> block(sizeof(UNICODE_STRING) + sizeof(wchar_t) * (MAX_PATH + 1));
  for (int attempt = 0; attempt < 4; ++attempt) {
    ULONG needed = 0;
    const NTSTATUS status =
        query(handle, ObjectNameInformation, block.data(), static_cast<ULONG>(block.size()), &needed);
    if (status >= 0) {
      UNICODE_STRING name;
      std::memcpy(&name, block.data(), sizeof name);
      const std::u16string object = win32::FromWide(name.Buffer, name.Length / sizeof(wchar_t));
      if (object.compare(0, 4, u"\\??\\") != 0) return kMoreData;
      *path = u"\\\\?\\" + object.substr(4);
      return kSuccess;
    }
    if (needed <= block.size()) return kMoreData;
    block.resize(needed);
  }
  return kMoreData;
}

}  // namespace

ErrorCode QueryEntryStatus(const std::u16string& path, EntryStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  if (!win32::IsPassablePath(path)) return kErrorInvalidName;
  const EntryKind named = NameKind(path);
  if (named != EntryKind::File) {
    status->kind = named;
    status->permissions = 0;
    return kSuccess;
  }
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  const DWORD attributes = ::GetFileAttributesW(AsWide(system));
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

ErrorCode ReserveFileSpace(Handle handle, std::int64_t size) {
  if (handle == kInvalidHandle) return kErrorInvalidHandle;
  if (size < 0) return kErrorInvalidParameter;
  // NTFS places a file as it grows well enough; SetFileValidData would need a privilege.
  return size == 0 ? kSuccess : kErrorNotSupported;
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
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  // No access asked, and the entry itself, not what a link leads to.
  HANDLE entry = ::CreateFileW(AsWide(system), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
  if (!::DeleteFileW(AsWide(system))) return LastError();
  return kSuccess;
}

ErrorCode ResolvedPath(const std::u16string& path, std::u16string* resolved) {
  if (resolved == nullptr) return kErrorInvalidParameter;
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  // Backup semantics open folders too; no access is asked, only the name.
  HANDLE opened = ::CreateFileW(AsWide(system), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  std::u16string buffer(512, u'\0');
  DWORD length = ::GetFinalPathNameByHandleW(opened, AsWide(&buffer[0]), static_cast<DWORD>(buffer.size()), 0);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(opened, AsWide(&buffer[0]), static_cast<DWORD>(buffer.size()), 0);
  }
  ErrorCode code = length == 0 || length >= buffer.size() ? LastError() : kSuccess;
  if (code == kMoreData) {
    code = PathFromObjectName(opened, &buffer);
    length = static_cast<DWORD>(buffer.size());
  }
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
