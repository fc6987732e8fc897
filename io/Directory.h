// Directory operations of the support layer.
//
// Every operation is synchronous and goes straight to the platform layer; nothing
// is cached. Paths are UTF-16 strings written by Windows rules (see io/Path.h).
// Arguments are checked in a fixed order and the first failure throws; nothing is
// rolled back (parents created before a later failure stay, and so does what a
// recursive delete removed before it stopped). The file system may change
// between a check and the call that follows it; the operations do not guard
// against that.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

namespace quarn::io {

class DirectoryInfo;

class Directory {
 public:
  Directory() = delete;

  // True when the run-time status query succeeds on `path` and reports a
  // directory. Wildcards, a bare drive ("C:") and a trailing separator (other than
  // on a root the system knows) report nothing, so they give false. Never throws.
  static bool Exists(const std::u16string& path);

  // Creates `path` and every missing parent, nearest the root first; an existing
  // directory is no failure. Checks, in order: empty ("Path is empty"), blank
  // ("Only blank characters in path"), invalid character ("Path contains invalid
  // chars"), all ArgumentException; a file of that name (IOException "Cannot
  // create <path> because a file with the same name already exists."); the path
  // ":" (ArgumentException "Only ':' In path"). A platform failure other than
  // "already exists" throws MakeIOException(path, code).
  static boost::shared_ptr<DirectoryInfo> CreateDirectory(const std::u16string& path);
  // As above; an empty pointer throws ArgumentNullException for "path".
  static boost::shared_ptr<DirectoryInfo> CreateDirectory(const boost::shared_ptr<std::u16string>& path);

  // Removes the empty directory `path`. Checks, in order: empty ("Path is
  // empty"), invalid character ("Path contains invalid chars"), blank ("Only
  // blank characters in path"), all ArgumentException; the path ":"
  // (NotSupportedException "Only ':' In path"). A missing directory throws
  // DirectoryNotFoundException "Directory '<path>' does not exists."; any other
  // platform failure (a non-empty directory among them) MakeIOException(path, code).
  static void Delete(const std::u16string& path);
  // With `recursive`, removes everything below `path` first: subdirectories
  // (depth first, in listing order), then the other entries, then `path`. A
  // symbolic link or junction, below `path` or `path` itself, is removed as a
  // link and never entered, so nothing outside the tree is touched. The first
  // failure stops the whole operation.
  static void Delete(const std::u16string& path, bool recursive);
  // As above; an empty pointer throws ArgumentNullException for "path".
  static void Delete(const boost::shared_ptr<std::u16string>& path);
  static void Delete(const boost::shared_ptr<std::u16string>& path, bool recursive);

  // The entries of directory `path` whose names match `pattern` ('*' and '?' as
  // the platform matches them; "*" when not given), each as Combine(path, name),
  // in the order the platform reports them, never "." or "..". A blank path
  // throws ArgumentException "The path does not have a valid format."; a missing
  // directory DirectoryNotFoundException with its default message. Nothing found
  // gives an empty list.
  static std::vector<std::u16string> GetDirectories(const std::u16string& path);
  static std::vector<std::u16string> GetDirectories(const std::u16string& path, const std::u16string& pattern);
  static std::vector<std::u16string> GetFiles(const std::u16string& path);
  static std::vector<std::u16string> GetFiles(const std::u16string& path, const std::u16string& pattern);
  static std::vector<std::u16string> GetFileSystemEntries(const std::u16string& path);
  static std::vector<std::u16string> GetFileSystemEntries(const std::u16string& path, const std::u16string& pattern);
};

}  // namespace quarn::io
