#include "io/File.h"

#include <boost/make_shared.hpp>

#include "io/Directory.h"
#include "io/Exception.h"
#include "io/FileStream.h"
#include "io/IOError.h"
#include "io/Path.h"
#include "io/StringUtil.h"
#include "platform/Platform.h"

namespace quarn::io {

bool File::Exists(const std::u16string& path) {
  platform::PathStatus status;
  return platform::QueryPathStatus(path, &status) && !status.isDirectory;
}

void File::Delete(const std::u16string& path) {
  if (Trim(path).empty() || IndexOfAny(path, Path::InvalidPathChars.c_str()) >= 0) {
    throw ArgumentException(u"path");
  }
  // Checked before any deletion is tried, so a directory is never touched.
  if (Directory::Exists(path)) throw UnauthorizedAccessException(Format(u"%s is a directory", path));
  const std::u16string directory = Path::GetDirectoryName(path);
  if (!directory.empty() && !Directory::Exists(directory)) {
    throw DirectoryNotFoundException(Format(u"Destination directory not found: %s", directory));
  }
  const platform::ErrorCode code = platform::DeleteFile(path);
  // A file that is already gone is what the caller wanted.
  if (code != platform::kSuccess && code != platform::kErrorFileNotFound) throw MakeIOException(path, code);
}

boost::shared_ptr<FileStream> File::Create(const std::u16string& path) {
  return boost::make_shared<FileStream>(path, FileMode::Create);
}

}  // namespace quarn::io
