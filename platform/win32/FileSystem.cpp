// Win32 backend: file-system queries and changes, the directory search, the
// temporary folder and the current directory.
#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

#include <utility>
#include <vector>

#include "platform/win32/Win32.h"

namespace quarn::platform {

using win32::AsWide;
using win32::FromWide;
using win32::IsPassablePath;
using win32::LastError;

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "C:\" or "C:/".
bool IsDriveRoot(const std::u16string& path) {
  return path.size() == 3 && IsDriveLetter(path[0]) && path[1] == u':' && IsSeparator(path[2]);
}

// "\\server\share\" (one final separator): the root of a share.
bool IsShareRootWithSeparator(const std::u16string& path) {
  if (path.size() < 6 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
  std::size_t separators = 0;
  for (std::size_t i = 2; i < path.size(); ++i) {
    if (!IsSeparator(path[i])) continue;
    if (IsSeparator(path[i - 1])) return false;  // an empty server or share name
    ++separators;
  }
  return separators == 2 && IsSeparator(path.back()) && !IsSeparator(path[2]);
}

// "\\?\C:\x" => "C:\x", "\\?\UNC\server\share\x" => "\\server\share\x": the
// ordinary form of an extended path, which the shapes below are judged by.
std::u16string WithoutExtendedPrefix(const std::u16string& path) {
  if (!win32::IsExtendedPath(path)) return path;
  if (path.compare(4, 4, u"UNC\\") == 0) return u"\\\\" + path.substr(8);
  return path.substr(4);
}

// The run-time libraries differ in what their status query accepts; these are the
// shapes it reports nothing for, tested here so that every runtime agrees.
bool StatusQueryRefuses(const std::u16string& path) {
  if (path.empty() || !IsPassablePath(path)) return true;
  if (path.find_first_of(u"?*") != std::u16string::npos) return true;
  if (path.size() == 2 && path[1] == u':') return true;  // a bare drive: "C:"
  // A lone separator is the root of the current drive.
  if (IsSeparator(path.back()) && path.size() > 1 && !IsDriveRoot(path) && !IsShareRootWithSeparator(path)) {
    return true;
  }
  return false;
}

void FillEntry(const WIN32_FIND_DATAW& data, FindEntry* entry) {
  entry->name = FromWide(data.cFileName);
  entry->attributes = data.dwFileAttributes;
}

}  // namespace

bool QueryPathStatus(const std::u16string& path, PathStatus* status) {
  std::u16string system;
  if (StatusQueryRefuses(WithoutExtendedPrefix(path)) || win32::SystemPath(path, &system) != kSuccess) return false;
  if (system != path || win32::IsExtendedPath(path)) {
    // The run-time library's query takes neither the extended form (its "?"
    // reads as a wildcard) nor a path beyond MAX_PATH; the system's own query
    // follows links as it does.
    FileStatus file;
    if (QueryFileStatus(system, &file) != kSuccess) return false;
    status->isDirectory = file.kind == FileKind::Directory;
    status->size = file.size;
    return true;
  }
  struct _stat64 info;
  if (::_wstat64(AsWide(path), &info) != 0) return false;
  status->isDirectory = (info.st_mode & _S_IFMT) == _S_IFDIR;
  status->size = info.st_size;
  return true;
}

ErrorCode GetAttributeData(const std::u16string& path, AttributeData* data) {
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!::GetFileAttributesExW(AsWide(system), GetFileExInfoStandard, &info)) return LastError();
  data->attributes = info.dwFileAttributes;
  data->creationTime = win32::FromFileTime(info.ftCreationTime);
  data->lastAccessTime = win32::FromFileTime(info.ftLastAccessTime);
  data->lastWriteTime = win32::FromFileTime(info.ftLastWriteTime);
  data->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return kSuccess;
}

ErrorCode DeleteFile(const std::u16string& path) {
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  return ::DeleteFileW(AsWide(system)) ? kSuccess : LastError();
}

ErrorCode CreateDirectory(const std::u16string& path) {
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  return ::CreateDirectoryW(AsWide(system), nullptr) ? kSuccess : LastError();
}

ErrorCode RemoveDirectory(const std::u16string& path) {
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  return ::RemoveDirectoryW(AsWide(system)) ? kSuccess : LastError();
}

FindHandle FindFirst(const std::u16string& pattern, FindEntry* entry, ErrorCode* error) {
  std::u16string system;
  *error = win32::SystemPath(pattern, &system);
  if (*error != kSuccess) return kInvalidFindHandle;
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW(AsWide(system), &data);
  if (search == INVALID_HANDLE_VALUE) {
    *error = LastError();
    return kInvalidFindHandle;
  }
  FillEntry(data, entry);
  *error = kSuccess;
  return reinterpret_cast<FindHandle>(search);
}

bool FindNext(FindHandle search, FindEntry* entry, ErrorCode* error) {
  WIN32_FIND_DATAW data;
  if (!::FindNextFileW(reinterpret_cast<HANDLE>(search), &data)) {
    *error = LastError();
    return false;
  }
  FillEntry(data, entry);
  *error = kSuccess;
  return true;
}

void FindClose(FindHandle search) {
  if (search != kInvalidFindHandle) ::FindClose(reinterpret_cast<HANDLE>(search));
}

ErrorCode RenameReplacing(const std::u16string& from, const std::u16string& to) {
  if (!IsPassablePath(from) || !IsPassablePath(to)) return kErrorInvalidName;
  std::u16string systemFrom;
  std::u16string systemTo;
  if (const ErrorCode code = win32::SystemPath(from, &systemFrom); code != kSuccess) return code;
  if (const ErrorCode code = win32::SystemPath(to, &systemTo); code != kSuccess) return code;
  return ::MoveFileExW(AsWide(systemFrom), AsWide(systemTo), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? kSuccess
             : LastError();
}

ErrorCode AbsolutePath(const std::u16string& path, std::u16string* absolute) {
  if (absolute == nullptr) return kErrorInvalidParameter;
  if (path.empty()) return kErrorPathNotFound;
  return win32::FullPath(path, absolute);
}

ErrorCode ListDirectory(const std::u16string& path, std::vector<DirectoryEntry>* entries) {
  if (entries == nullptr) return kErrorInvalidParameter;
  entries->clear();
  if (path.empty()) return kErrorPathNotFound;
  if (!IsPassablePath(path)) return kErrorInvalidName;
  const std::u16string prefix = IsSeparator(path.back()) ? path : path + u'\\';
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(prefix + u"*", &system); code != kSuccess) return code;
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW(AsWide(system), &data);
  if (search == INVALID_HANDLE_VALUE) {
    const ErrorCode error = LastError();
    // A drive's root has no "." and "..", so an empty one matches nothing.
    return error == kErrorFileNotFound ? kSuccess : error;
  }
  std::vector<DirectoryEntry> found;
  ErrorCode result = kSuccess;
  for (;;) {
    DirectoryEntry entry;
    entry.name = FromWide(data.cFileName);
    if (entry.name != u"." && entry.name != u"..") {
      entry.path = win32::EntryPath(prefix, entry.name);
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        entry.kind = FileKind::SymbolicLink;
      } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        entry.kind = FileKind::Directory;
      } else {
        entry.kind = FileKind::File;
      }
      found.push_back(std::move(entry));
    }
    if (!::FindNextFileW(search, &data)) {
      const ErrorCode error = LastError();
      if (error != kErrorNoMoreFiles) result = error;
      break;
    }
  }
  ::FindClose(search);
  if (result == kSuccess) *entries = std::move(found);
  return result;
}

std::u16string VerbatimPath(const std::u16string& native) { return native; }

bool IsNativeSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

namespace {

// The status of the open `handle`, as QueryFileStatus and QueryHandleStatus give it.
ErrorCode StatusOfHandle(HANDLE handle, FileStatus* status) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return LastError();
  const DWORD type = ::GetFileType(handle);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status->kind = FileKind::Directory;
  } else if ((type & ~FILE_TYPE_REMOTE) == FILE_TYPE_DISK) {
    status->kind = FileKind::File;
  } else {
    status->kind = FileKind::Other;
  }
  status->size =
      status->kind == FileKind::File
          ? static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow)
          : 0;
  status->identity.volume = info.dwVolumeSerialNumber;
  status->identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status->lastWriteTime =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return kSuccess;
}

}  // namespace

ErrorCode QueryFileStatus(const std::u16string& path, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  std::u16string system;
  if (const ErrorCode code = win32::SystemPath(path, &system); code != kSuccess) return code;
  // No access rights: only the attributes are read. Backup semantics let the
  // open take a folder; without FILE_FLAG_OPEN_REPARSE_POINT it follows links.
  HANDLE handle = ::CreateFileW(AsWide(system), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const ErrorCode error = StatusOfHandle(handle, status);
  ::CloseHandle(handle);
  return error;
}

ErrorCode QueryHandleStatus(Handle handle, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  if (handle == kInvalidHandle) return kErrorInvalidHandle;
  return StatusOfHandle(win32::ToHandle(handle), status);
}

ErrorCode QueryOpenedStatus(Handle handle, FileStatus* status) { return QueryHandleStatus(handle, status); }

std::u16string GetTempPath(std::uint32_t capacity) {
  // One unit more than the capacity handed to the system, for its terminating zero.
  std::u16string buffer(static_cast<std::size_t>(capacity) + 1, u'\0');
  const DWORD length = ::GetTempPathW(capacity, AsWide(&buffer[0]));
  // A result larger than the capacity is the size the system would need: the
  // buffer then holds no path, which is a failure like a zero result.
  if (length == 0 || length > capacity) return std::u16string();
  buffer.resize(length);
  return buffer;
}

ErrorCode GetTempFileName(const std::u16string& directory, const std::u16string& prefix, std::u16string* name) {
  if (!IsPassablePath(directory) || !IsPassablePath(prefix)) return kErrorInvalidName;
  // The system writes at most MAX_PATH units and the terminating zero.
  wchar_t buffer[MAX_PATH + 1] = {};
  if (::GetTempFileNameW(AsWide(directory), AsWide(prefix), 0, buffer) == 0) return LastError();
  *name = FromWide(buffer);
  return kSuccess;
}

std::u16string GetCurrentDirectory() {
  // The run-time library may read it into a buffer of MAX_PATH (Wine's does);
  // the system says how large a buffer a longer one needs (with the
  // terminating zero), and the directory may change between the calls.
  std::u16string buffer(MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), AsWide(&buffer[0]));
    if (length == 0) return std::u16string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.assign(length, u'\0');
  }
  return std::u16string();
}

// A folder is held by its path: each operation goes through the path operations.
namespace {

const std::u16string* FolderPath(FolderHandle folder) {
  return folder == kNoFolder || folder == 0 ? nullptr : reinterpret_cast<const std::u16string*>(folder);
}

}  // namespace

ErrorCode OpenFolder(const std::u16string& path, FolderHandle* folder) {
  if (folder == nullptr) return kErrorInvalidParameter;
  *folder = kNoFolder;
  FileStatus status;
  if (const ErrorCode code = QueryFileStatus(path, &status); code != kSuccess) return code;
  if (status.kind != FileKind::Directory) return kErrorDirectory;
  *folder = reinterpret_cast<FolderHandle>(new std::u16string(path));
  return kSuccess;
}

ErrorCode OpenFolderAt(FolderHandle parent, const DirectoryEntry& entry, FolderHandle* folder) {
  if (folder == nullptr) return kErrorInvalidParameter;
  *folder = kNoFolder;
  if (FolderPath(parent) == nullptr) return kErrorInvalidHandle;
  return OpenFolder(entry.path, folder);
}

ErrorCode ListFolder(FolderHandle folder, const std::u16string& path, std::vector<DirectoryEntry>* entries) {
  if (entries == nullptr) return kErrorInvalidParameter;
  entries->clear();
  if (FolderPath(folder) == nullptr) return kErrorInvalidHandle;
  return ListDirectory(path, entries);
}

ErrorCode QueryEntryFileStatus(FolderHandle folder, const DirectoryEntry& entry, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  if (FolderPath(folder) == nullptr) return kErrorInvalidHandle;
  return QueryFileStatus(entry.path, status);
}

ErrorCode QueryFolderStatus(FolderHandle folder, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  const std::u16string* path = FolderPath(folder);
  if (path == nullptr) return kErrorInvalidHandle;
  return QueryFileStatus(*path, status);
}

void CloseFolder(FolderHandle folder) { delete FolderPath(folder); }

ErrorCode OpenFolderBelow(const std::u16string& folder, const std::u16string& relative, FolderHandle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kNoFolder;
  for (std::size_t start = 0; !relative.empty() && start <= relative.size();) {
    std::size_t end = start;
    while (end < relative.size() && !IsSeparator(relative[end])) ++end;
    const std::u16string name = relative.substr(start, end - start);
    if (name.empty() || name == u"." || name == u"..") return kErrorInvalidName;
    start = end + 1;
  }
  // The folder's path: OpenFileBelow then opens each file's path whole, as it
  // would from the top folder.
  std::u16string path = folder;
  if (!relative.empty()) {
    if (!path.empty() && !IsSeparator(path.back())) path += u'\\';
    path += relative;
  }
  *handle = reinterpret_cast<FolderHandle>(new std::u16string(path));
  return kSuccess;
}

ErrorCode OpenFileInFolder(FolderHandle folder, const std::u16string& name, Handle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kInvalidHandle;
  const std::u16string* path = FolderPath(folder);
  if (path == nullptr) return kErrorInvalidHandle;
  for (const char16_t c : name) {
    if (IsSeparator(c)) return kErrorInvalidName;
  }
  return OpenFileBelow(*path, name, handle);
}

}  // namespace quarn::platform
