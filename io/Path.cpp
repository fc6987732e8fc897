/*
 * Takes Windows-style paths apart and puts them back together as plain strings. The splitting
 * methods refuse illegal characters before they cut at the last delimiter or at the extension's
 * dot. A full path is built in steps: a drive-relative form is completed first, the result is
 * joined to the current directory or its root, and Canonicalize folds the dots last, while a path
 * that starts as UNC is not folded. The order matters, since ".." can only be resolved once the
 * leading directories are in place.
 */
#include "io/Path.h"

#include <vector>

#include "io/Exception.h"
#include "io/StringUtil.h"
#include "platform/Platform.h"

namespace quarn::io {

const std::u16string Path::InvalidPathChars = {
    u'\x01', u'\x02', u'\x03', u'\x04', u'\x05', u'\x06', u'\x07', u'\x08', u'\x09', u'\x0A', u'\x0B', u'\x0C',
    u'\x0D', u'\x0E', u'\x0F', u'\x10', u'\x11', u'\x12', u'\x13', u'\x14', u'\x15', u'\x16', u'\x17', u'\x18',
    u'\x19', u'\x1A', u'\x1B', u'\x1C', u'\x1D', u'\x1E', u'\x1F', u'"',    u'<',    u'>',    u'|'};

namespace {

// The characters after which a path's last component begins.
const char16_t kComponentDelimiters[] = u"\\/:";

const char16_t kIllegal[] = u"Illegal characters in path";
const char16_t kIllegalStop[] = u"Illegal characters in path.";

// The list is passed as a C string, which works because it contains no U+0000; adding one would
// hide the characters after it.
bool HasInvalidChar(const std::u16string& path) { return IndexOfAny(path, Path::InvalidPathChars.c_str()) >= 0; }

void CheckInvalid(const std::u16string& path, const char16_t* message, const char16_t* paramName) {
  if (HasInvalidChar(path)) throw ArgumentException(message, paramName);
}

// Gives -1 when there is no delimiter, so a dot at index 0, as in ".profile", still lies after it
// in FindExtension.
std::int32_t LastDelimiter(const std::u16string& path) {
  const std::size_t i = path.find_last_of(kComponentDelimiters);
  return i == std::u16string::npos ? -1 : static_cast<std::int32_t>(i);
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool IsUnc(const std::u16string& path) {
  return path.size() >= 2 && Path::IsDirectorySeparator(path[0]) && Path::IsDirectorySeparator(path[1]);
}

// Folds the segments of `rest` ("." dropped, ".." removes the last kept segment
// and never climbs above the start) and joins them with single backslashes.
std::u16string FoldSegments(const std::u16string& rest) {
  std::vector<std::u16string> segments;
  // Split yields no empty segments, so runs of separators collapse here: "a\\.\b\..\c" becomes
  // "a\c".
  Split(rest, segments, u"\\/");
  std::vector<std::u16string> kept;
  for (const std::u16string& segment : segments) {
    if (segment == u".") continue;
    if (segment == u"..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  return Join(DirectorySeparatorString, kept, 0, kept.size());
}

}  // namespace

bool Path::IsDirectorySeparator(char16_t c) { return c == DirectorySeparatorChar || c == AltDirectorySeparatorChar; }

bool Path::IsPathRooted(const std::u16string& path) {
  if (path.empty()) return false;
  // GetPathRoot and, through it, GetDirectoryName rely on this call for their character check.
  CheckInvalid(path, kIllegal, u"path");
  return IsDirectorySeparator(path[0]) || (path.size() >= 2 && path[1] == VolumeSeparatorChar);
}

std::u16string Path::GetPathRoot(const std::u16string& path) {
  if (path.empty()) throw ArgumentException(u"The specified path is invalid.");
  if (!IsPathRooted(path)) return std::u16string();
  if (path.size() == 1) return DirectorySeparatorString;  // rooted with one character: a separator
  // Must precede the single-separator test below, which a share path would also satisfy.
  if (IsUnc(path)) {
    // For "//srv/share/f" i stops at 5, then at 11; the nine characters from index 2 become
    // "srv\share" behind two backslashes. Without a share the root is just the server.
    std::size_t i = 2;
    while (i < path.size() && !IsDirectorySeparator(path[i])) ++i;  // the server
    if (i < path.size()) {
      ++i;
      while (i < path.size() && !IsDirectorySeparator(path[i])) ++i;  // the share
    }
    return u"\\\\" + Replace(path.substr(2, i - 2), AltDirectorySeparatorChar, DirectorySeparatorChar);
  }
  if (IsDirectorySeparator(path[0])) return DirectorySeparatorString;
  if (path.size() >= 3 && IsDirectorySeparator(path[2])) return path.substr(0, 3);
  return path.substr(0, 2);
}

std::u16string Path::GetFileName(const std::u16string& path) {
  if (path.empty()) return path;
  CheckInvalid(path, kIllegal, u"path");
  const std::int32_t i = LastDelimiter(path);
  return i < 0 ? path : path.substr(static_cast<std::size_t>(i) + 1);
}

std::u16string Path::GetExtension(const std::u16string& path) {
  if (path.empty()) return std::u16string();
  CheckInvalid(path, kIllegal, u"path");
  const std::int32_t i = detail::FindExtension(path);
  // A dot in last position counts as no extension, though FindExtension reports it;
  // RemoveExtension still cuts it off.
  if (i < 0 || static_cast<std::size_t>(i) + 1 >= path.size()) return std::u16string();
  return path.substr(static_cast<std::size_t>(i));
}

std::u16string Path::RemoveExtension(const std::u16string& path) {
  if (path.empty()) return std::u16string();
  CheckInvalid(path, kIllegalStop, u"path");
  const std::int32_t i = detail::FindExtension(path);
  return i < 0 ? path : path.substr(0, static_cast<std::size_t>(i));
}

std::u16string Path::GetFileNameWithoutExtension(const std::u16string& path) {
  // GetFileName runs first, so an illegal character is reported with its message, the one without
  // the full stop.
  return RemoveExtension(GetFileName(path));
}

std::u16string Path::ChangeExtension(const std::u16string& path, const std::u16string& extension) {
  if (path.empty()) return std::u16string();
  CheckInvalid(path, kIllegalStop, u"path");
  const std::int32_t i = detail::FindExtension(path);
  // An empty extension leaves a bare dot: an existing one is kept by cutting just after it,
  // otherwise one is added.
  if (extension.empty()) return i < 0 ? path + u"." : path.substr(0, static_cast<std::size_t>(i) + 1);
  std::u16string dotted = extension[0] == u'.' ? extension : u"." + extension;
  if (i < 0) return path + dotted;
  if (i == 0) return dotted;
  return path.substr(0, static_cast<std::size_t>(i)) + dotted;
}

std::u16string Path::Combine(const std::u16string& path1, const std::u16string& path2) {
  // Both arguments are checked before the shortcuts, so an illegal character is refused even if
  // the other path is empty, and IsPathRooted below cannot throw on path2.
  CheckInvalid(path1, kIllegalStop, u"path1");
  CheckInvalid(path2, kIllegalStop, u"path2");
  if (path1.empty()) return path2;
  if (path2.empty()) return path1;
  if (IsPathRooted(path2)) return path2;
  const char16_t last = path1.back();
  // No separator is added after a colon, since "C:" with "x" has to stay drive-relative; "C:\x"
  // would be another place.
  if (IsDirectorySeparator(last) || last == VolumeSeparatorChar) return path1 + path2;
  return path1 + DirectorySeparatorChar + path2;
}

std::u16string Path::GetDirectoryName(const std::u16string& path) {
  if (path.empty()) throw ArgumentException();
  // Also refuses illegal characters, through IsPathRooted. A path equal to its own root has no
  // parent.
  if (GetPathRoot(path) == path) return std::u16string();
  std::int32_t i = LastDelimiter(path);
  if (i == 0) i = 1;  // the leading separator stays
  if (i < 0) return std::u16string();
  std::u16string directory = path.substr(0, static_cast<std::size_t>(i));
  // For "C:\abc" the cut at index 2 leaves "C:", which would mean the drive's current directory,
  // so the separator is put back.
  if (directory.size() >= 2 && directory.back() == VolumeSeparatorChar) directory += DirectorySeparatorChar;
  return directory;
}

std::u16string Path::GetCurrentDirectory() { return platform::GetCurrentDirectory(); }

std::u16string Path::GetFullPath(const std::u16string& path) {
  return detail::GetFullPath(path, platform::GetCurrentDirectory());
}

std::u16string Path::GetTempPath() {
  // GetTempPathW's documented limit: MAX_PATH characters with the terminator.
  constexpr std::uint32_t kCapacity = 259;
  std::u16string path = platform::GetTempPath(kCapacity);
  // An empty answer stays empty; adding a separator to it would name the root of the current
  // drive.
  if (!path.empty() && path.back() != DirectorySeparatorChar) path += DirectorySeparatorChar;
  return path;
}

std::u16string Path::GetTempFileName() {
  std::u16string name;
  const platform::ErrorCode code = platform::GetTempFileName(GetTempPath(), u"tmp", &name);
  if (code != platform::kSuccess) throw IOException(static_cast<std::int32_t>(code), 1);
  return name;
}

namespace detail {

std::int32_t FindExtension(const std::u16string& path) {
  if (path.empty()) return -1;
  const std::size_t dot = path.rfind(u'.');
  const std::int32_t dotIndex = dot == std::u16string::npos ? -1 : static_cast<std::int32_t>(dot);
  // With neither dot nor delimiter both sides are -1, and the strict comparison still gives -1. In
  // "dir.d\file" the dot at 3 lies before the delimiter at 5, so it belongs to a directory.
  return dotIndex > LastDelimiter(path) ? dotIndex : -1;
}

// Tells Canonicalize whether folding kept the drive: for root "C:\", "C:\a" still has it, while
// the "a" left from "C:\..\a" does not and needs the root in front. When both strings have a third
// character, both must be separators.
bool SameRoot(const std::u16string& root, const std::u16string& path) {
  if (root.size() < 2 || path.size() < 2) return false;
  if (root[0] != path[0] || path[1] != Path::VolumeSeparatorChar) return false;
  if (root.size() > 2 && path.size() > 2) {
    return Path::IsDirectorySeparator(root[2]) && Path::IsDirectorySeparator(path[2]);
  }
  return true;
}

std::u16string AdjustDriveRelative(const std::u16string& path, const std::u16string& currentDirectory) {
  if (path.size() < 2 || path[1] != Path::VolumeSeparatorChar || !IsAsciiLetter(path[0])) return path;
  // Compares exact code units, so "c:y" against "C:\x" counts as another drive and gets that
  // drive's root.
  const bool sameDrive = !currentDirectory.empty() && currentDirectory[0] == path[0];
  if (path.size() == 2) return sameDrive ? currentDirectory : path + Path::DirectorySeparatorChar;
  if (!Path::IsDirectorySeparator(path[2])) {
    const std::u16string name = path.substr(2);
    if (sameDrive) return Path::Combine(currentDirectory, name);
    return path.substr(0, 2) + Path::DirectorySeparatorChar + name;
  }
  return path;
}

std::u16string Canonicalize(const std::u16string& path) {
  if (path.empty()) return path;
  const std::u16string root = Path::GetPathRoot(path);
  std::u16string result;
  if (IsUnc(root) || (!root.empty() && root.size() == 1)) {
    // A share root (\\server\share) or a bare root (\) is kept whole and
    // "." and ".." fold only below it.
    const std::u16string below = FoldSegments(path.substr(root.size()));
    if (below.empty()) {
      result = root;
    } else {
      result = root;
      // The bare root "\" already ends in a separator, while "\\srv\share" needs one before the
      // folded part.
      if (result.back() != Path::DirectorySeparatorChar) result += Path::DirectorySeparatorChar;
      result += below;
    }
  } else if (root.empty()) {
    // A relative path (only when no current directory was known): folded in place.
    result = FoldSegments(path);
    if (result.empty()) result = u".";
  } else {
    // A drive path: the drive is an ordinary segment, which ".." may remove;
    // the root then comes back in front.
    const std::u16string joined = FoldSegments(path);
    // Here ".." removed the drive as well, as in "C:\..", so just the root is left.
    if (joined.empty()) {
      result = root;
    } else {
      result = SameRoot(root, joined) ? joined : root + joined;
    }
    // A bare drive means its root: "C:" becomes "C:\".
    if (result.size() <= 2 && result.back() != Path::DirectorySeparatorChar) result += Path::DirectorySeparatorChar;
  }
  return result;
}

std::u16string GetFullPath(const std::u16string& givenPath, const std::u16string& currentDirectory) {
  // Blank input is refused before anything takes path.back(), which needs a character.
  if (Trim(givenPath).empty()) {
    throw ArgumentException(u"The specified path is not of a legal form (empty).", u"path");
  }
  std::u16string path = AdjustDriveRelative(givenPath, currentDirectory);
  // Remembered before folding, which drops a trailing separator: "C:\a\" folds to "C:\a" and gets
  // it back at the end.
  const char16_t end = path.back();

  if (IsUnc(path)) {
    // Index 2 is where the server name begins, so "\\srv" is refused while "\\srv\share" passes.
    if (path.size() == 2 || path.find(path[0], 2) == std::u16string::npos) {
      throw ArgumentException(u"UNC pass should be of the form \\\\server\\share.");
    }
    if (path[0] != Path::DirectorySeparatorChar) {
      path = Replace(path, Path::AltDirectorySeparatorChar, Path::DirectorySeparatorChar);
    }
  } else {
    // This call also refuses illegal characters, before the current directory is joined in front.
    if (!Path::IsPathRooted(path)) {
      // One separator between them; a doubled one would turn "\" + "a" into a share name.
      if (!currentDirectory.empty()) {
        const bool separated = Path::IsDirectorySeparator(currentDirectory.back());
        path = currentDirectory + (separated ? u"" : DirectorySeparatorString) + path;
      }
    } else if (path.size() >= 2 && Path::IsDirectorySeparator(path[0])) {
      // Rooted at the current drive (or share): complete it with the current directory's root.
      if (currentDirectory.size() >= 2 && currentDirectory[1] == Path::VolumeSeparatorChar) {
        // Two characters suffice because path brings its own separator: "C:" + "\y".
        path = currentDirectory.substr(0, 2) + path;
      } else if (IsUnc(currentDirectory)) {
        std::u16string shareRoot = Path::GetPathRoot(currentDirectory);
        while (!shareRoot.empty() && Path::IsDirectorySeparator(shareRoot.back())) shareRoot.pop_back();
        path = shareRoot + path;
      }
    }
    path = Canonicalize(path);
  }
  // Added only when lacking, so a root such as "C:\" does not end in two.
  if (Path::IsDirectorySeparator(end) && path.back() != Path::DirectorySeparatorChar) {
    path += Path::DirectorySeparatorChar;
  }
  return path;
}

}  // namespace detail

}  // namespace quarn::io
