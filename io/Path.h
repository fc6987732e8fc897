// Path rules of the support layer: Windows path rules as pure string rules.
//
// The backslash is the directory separator, the slash is accepted as an
// alternative, and a colon in second position marks a drive letter. Every
// comparison is by UTF-16 code unit, so case matters (drive "c" is not "C").
// Nothing here touches the file system except GetCurrentDirectory, GetTempPath
// and GetTempFileName; the public GetFullPath reads the current directory, and
// its pure core (detail::GetFullPath) takes it as an argument.
//
// Every operation is static, keeps no state and works on copies, so a refusal
// (ArgumentException, or IOException for GetTempFileName) changes nothing.
// Illegal characters are those of InvalidPathChars; the message about them comes
// with or without its final full stop, as each operation says.
#pragma once

#include <cstdint>
#include <string>

namespace quarn::io {

class Path {
 public:
  Path() = delete;

  static constexpr char16_t DirectorySeparatorChar = u'\\';
  static constexpr char16_t AltDirectorySeparatorChar = u'/';
  static constexpr char16_t VolumeSeparatorChar = u':';

  // U+0001..U+001F, then '"', '<', '>' and '|': 35 characters. NUL is not in it.
  static const std::u16string InvalidPathChars;

  // Backslash or slash (not the colon).
  static bool IsDirectorySeparator(char16_t c);

  // "\x", "/x", "C:x", "1:" => true; "a", "" => false.
  // Invalid character: ArgumentException "Illegal characters in path", "path".
  static bool IsPathRooted(const std::u16string& path);

  // "C:\a" => "C:\", "C:/a" => "C:/", "C:x" => "C:", "\\srv\share\d" => "\\srv\share",
  // "//srv" => "\\srv", "\a" => "\", "abc" => "".
  // Empty path: ArgumentException "The specified path is invalid." (no parameter).
  static std::u16string GetPathRoot(const std::u16string& path);

  // Everything after the last '\', '/' or ':'. "C:\a\b.txt" => "b.txt", "C:" => "".
  // An empty path comes back empty. Invalid character: "Illegal characters in path", "path".
  static std::u16string GetFileName(const std::u16string& path);

  // "a.txt" => ".txt", "a." => "", "dir.d\file" => "", ".profile" => ".profile".
  // Invalid character: "Illegal characters in path", "path".
  static std::u16string GetExtension(const std::u16string& path);

  // "a.txt" => "a", "a" => "a". Invalid character: "Illegal characters in path.", "path".
  static std::u16string RemoveExtension(const std::u16string& path);

  // RemoveExtension(GetFileName(path)).
  static std::u16string GetFileNameWithoutExtension(const std::u16string& path);

  // ("a", "") => "a.", ("a.txt", "") => "a.", ("a.txt", "bak") => "a.bak", (".txt", "bak") => ".bak".
  // Invalid character in path (extension is not examined): "Illegal characters in path.", "path".
  static std::u16string ChangeExtension(const std::u16string& path, const std::u16string& extension);

  // ("C:", "x") => "C:x", ("a", "b") => "a\b", ("a", "\b") => "\b", ("a", "C:b") => "C:b".
  // Invalid character: "Illegal characters in path.", parameter "path1" or "path2".
  static std::u16string Combine(const std::u16string& path1, const std::u16string& path2);

  // "C:\a\b" => "C:\a", "C:\abc" => "C:\", "\abc" => "\", "C:abc" => "C", "abc" => "", "C:\" => "".
  // Empty path: ArgumentException with its default message; invalid character as IsPathRooted.
  static std::u16string GetDirectoryName(const std::u16string& path);

  // The process's current directory (a drive root keeps its final backslash), or
  // empty when the platform reports none. On POSIX "/home/u" reads as "\home\u".
  static std::u16string GetCurrentDirectory();

  // The absolute canonical form of `path` against the current directory; see
  // detail::GetFullPath for the rules and refusals.
  static std::u16string GetFullPath(const std::u16string& path);

  // The platform's temporary directory with one final backslash, or empty.
  static std::u16string GetTempPath();

  // Creates a new empty file "tmp<hex>.tmp" in GetTempPath() and returns its full
  // name. Platform failure: IOException built from the platform's code.
  static std::u16string GetTempFileName();
};

namespace detail {

// GetFullPath with the current directory as an argument (Path::GetFullPath passes
// the process's). With current directory "C:\x":
//   "a\b" => "C:\x\a\b", "..\..\y" => "C:\y", "\y" => "C:\y", "C:" => "C:\x",
//   "D:" => "D:\", "C:y" => "C:\x\y", "D:y" => "D:\y", "c:y" => "c:\y",
//   "C:\a\.\b\..\c\" => "C:\a\c\", "C:/a//b" => "C:\a\b", "C:\.." => "C:\",
//   "//srv/share/f" => "\\srv\share\f", "\\srv\share\..\x" unchanged (UNC is not folded).
// With a UNC current directory "\\srv\share\d": "a" => "\\srv\share\d\a", "\a" =>
// "\\srv\share\a", and ".." never climbs above "\\srv\share".
// With no current directory (empty): a relative or drive-less rooted path is
// folded as it stands ("a\.\b" => "a\b", "\a" => "\a"); a drive-relative one gets
// the drive's root ("C:y" => "C:\y").
// Refuses: a blank path, ArgumentException "The specified path is not of a legal
// form (empty).", "path"; a UNC path of two characters or without a second
// separator, ArgumentException "UNC pass should be of the form \\server\share.";
// an invalid character, "Illegal characters in path." / "path2" when found while
// completing a drive-relative path, else "Illegal characters in path" / "path".
std::u16string GetFullPath(const std::u16string& path, const std::u16string& currentDirectory);

// The drive-relative forms completed against `currentDirectory`: "C:" and "C:name".
std::u16string AdjustDriveRelative(const std::u16string& path, const std::u16string& currentDirectory);

// Folds "." and ".." and runs of separators below the root of `path`.
std::u16string Canonicalize(const std::u16string& path);

// True when `path` lies on the drive that `root` names (see the .cpp for the exact rule).
bool SameRoot(const std::u16string& root, const std::u16string& path);

// Index of the extension's dot in `path`, or -1 (a dot before the last '\', '/' or ':' is none).
std::int32_t FindExtension(const std::u16string& path);

}  // namespace detail

}  // namespace quarn::io
