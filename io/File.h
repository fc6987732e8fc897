// The smallest file operations of the support layer: existence, deletion and
// creation of a file stream. Paths are UTF-16 strings by Windows rules (io/Path.h).
// Each call goes straight to the platform and keeps no state; the file system may
// change between a check and the call that follows it.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

namespace quarn::io {

class FileStream;

class File {
 public:
  File() = delete;

  // True when the run-time status query succeeds on `path` and does not report a
  // directory. Wildcards, a bare drive and a trailing separator report nothing,
  // so they give false. Never throws.
  static bool Exists(const std::u16string& path);

  // Deletes the file `path`. Checks, in order: blank path or invalid character,
  // ArgumentException "path"; `path` is a directory, UnauthorizedAccessException
  // "<path> is a directory"; parent directory missing, DirectoryNotFoundException
  // "Destination directory not found: <dir>". A missing file is no failure; any
  // other platform failure throws MakeIOException(path, code).
  static void Delete(const std::u16string& path);

  // FileStream(path, FileMode::Create): read/write access, shared for reading.
  // Throws what that constructor throws.
  static boost::shared_ptr<FileStream> Create(const std::u16string& path);
};

}  // namespace quarn::io
