// Win32 backend: the form in which a path is handed to the system (see Win32.h),
// so that every file function reaches long paths and names that the ordinary
// form would take for something else.
#include <string>
#include <utility>

#include "platform/win32/Win32.h"

namespace quarn::platform::win32 {

namespace {

// The shortest limit of the file functions in the ordinary form: CreateDirectoryW
// keeps 12 units of MAX_PATH for an 8.3 name below the folder.
constexpr std::size_t kLongPath = MAX_PATH - 12;
// The longest path the system takes: its own strings count their length in
// bytes in 16 bits.
constexpr std::size_t kLongestPath = 32767;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "C:\..." or "\\server\...": a path that making absolute cannot lengthen (it
// only folds "." and ".." and drops what the rules drop).
bool IsFullyQualified(const std::u16string& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && IsSeparator(path[2])) return true;
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

bool HasPrefix(const std::u16string& path, const char16_t* prefix) {
  return path.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

}  // namespace

bool IsExtendedPath(const std::u16string& path) { return HasPrefix(path, u"\\\\?\\") || HasPrefix(path, u"\\??\\"); }

bool IsDevicePath(const std::u16string& path) { return HasPrefix(path, u"\\\\.\\"); }

ErrorCode FullPath(const std::u16string& path, std::u16string* full) {
  if (!IsPassablePath(path)) return kErrorInvalidName;
  // Most paths fit at the first call; a longer one is told its length with the
  // terminating zero, and the current directory may change between the calls,
  // so each result is checked again.
  std::u16string buffer(MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length =
        ::GetFullPathNameW(AsWide(path), static_cast<DWORD>(buffer.size()), AsWide(&buffer[0]), nullptr);
    if (length == 0) return LastError();
    if (length < buffer.size()) {
      buffer.resize(length);
      *full = std::move(buffer);
      return kSuccess;
    }
    buffer.assign(length, u'\0');
  }
  return kErrorFilenameExcedRange;
}

std::u16string ExtendedPath(const std::u16string& full) {
  if (IsExtendedPath(full) || IsDevicePath(full)) return full;
  if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) return u"\\\\?\\UNC\\" + full.substr(2);
  return u"\\\\?\\" + full;
}

ErrorCode SystemPath(const std::u16string& path, std::u16string* system) {
  if (!IsPassablePath(path)) return kErrorInvalidName;
  *system = path;
  if (path.empty() || IsDevicePath(path) || (path.size() < kLongPath && IsFullyQualified(path))) return kSuccess;
  if (!IsExtendedPath(path)) {
    std::u16string full;
    // A path the system cannot make absolute fails where it is used, with the system's reason.
    if (FullPath(path, &full) != kSuccess || full.size() < kLongPath) return kSuccess;
    // A device's name at the end of a long path names the device, as it does
    // at the end of a short one.
    *system = ExtendedPath(full);
  }
  // Beyond that the system would cut the length short and name another path.
  return system->size() < kLongestPath ? kSuccess : kErrorFilenameExcedRange;
}

std::u16string EntryPath(const std::u16string& folder, const std::u16string& name) {
  std::u16string joined = folder + name;
  // Below an extended folder every name is kept as it is; a device path has no entries of its own.
  if (IsExtendedPath(folder) || IsDevicePath(folder)) return joined;
  std::u16string full;
  if (FullPath(joined, &full) != kSuccess) return joined;
  const bool kept = !IsDevicePath(full) && full.size() > name.size() &&
                    full.compare(full.size() - name.size(), name.size(), name) == 0 &&
                    IsSeparator(full[full.size() - name.size() - 1]);
  if (kept) return joined;
  std::u16string fullFolder;
  if (FullPath(folder, &fullFolder) != kSuccess || fullFolder.empty()) return joined;
  if (!IsSeparator(fullFolder.back())) fullFolder += u'\\';
  return ExtendedPath(fullFolder) + name;
}

}  // namespace quarn::platform::win32
