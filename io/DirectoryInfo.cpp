#include "io/DirectoryInfo.h"

#include <boost/make_shared.hpp>

#include "io/Directory.h"
#include "io/Exception.h"
#include "io/IOError.h"
#include "io/Path.h"
#include "platform/Platform.h"

namespace quarn::io {

void GetFileStat(const std::u16string& path, FileStat& stat) {
  platform::AttributeData data;
  const platform::ErrorCode code = platform::GetAttributeData(path, &data);
  if (code != platform::kSuccess) throw MakeIOException(path, code);
  stat.attributes = data.attributes;
  stat.creationTime = data.creationTime;
  stat.lastAccessTime = data.lastAccessTime;
  stat.lastWriteTime = data.lastWriteTime;
  stat.length = data.size;
  stat.name = path;
}

void FileSystemInfo::Refresh(bool force) {
  if (valid_ && !force) return;
  try {
    GetFileStat(fullPath_, stat_);
  } catch (const IOException&) {
    // A path that cannot be queried (missing, unreadable) is a snapshot of zeros
    // or of what was read before; Exists() then answers from that.
  }
  valid_ = true;
  OnRefreshed();
}

std::uint32_t FileSystemInfo::Attributes() {
  Refresh(false);
  return stat_.attributes;
}

// File times above the signed 64-bit range (no platform writes them) are
// refused by FromFileTime as negative.
DateTime FileSystemInfo::CreationTime() {
  Refresh(false);
  return DateTime::FromFileTime(static_cast<std::int64_t>(stat_.creationTime));
}

// The universal forms convert the file time directly rather than going through
// local time and back, which would be an hour off in the hour that a clock
// change repeats.
DateTime FileSystemInfo::CreationTimeUtc() {
  Refresh(false);
  return DateTime::FromFileTimeUtc(static_cast<std::int64_t>(stat_.creationTime));
}

DateTime FileSystemInfo::LastAccessTime() {
  Refresh(false);
  return DateTime::FromFileTime(static_cast<std::int64_t>(stat_.lastAccessTime));
}

DateTime FileSystemInfo::LastAccessTimeUtc() {
  Refresh(false);
  return DateTime::FromFileTimeUtc(static_cast<std::int64_t>(stat_.lastAccessTime));
}

DateTime FileSystemInfo::LastWriteTime() {
  Refresh(false);
  return DateTime::FromFileTime(static_cast<std::int64_t>(stat_.lastWriteTime));
}

DateTime FileSystemInfo::LastWriteTimeUtc() {
  Refresh(false);
  return DateTime::FromFileTimeUtc(static_cast<std::int64_t>(stat_.lastWriteTime));
}

std::u16string FileSystemInfo::Extension() const { return Path::GetExtension(Name()); }

DirectoryInfo::DirectoryInfo(const std::u16string& path) {
  if (path.empty()) throw ArgumentException(u"Empty path.", u"path");
  if (path.find_first_of(Path::InvalidPathChars) != std::u16string::npos) {
    throw ArgumentException(u"Invalid characters in path.", u"path");
  }
  fullPath_ = Path::GetFullPath(path);
  givenPath_ = path;

  // A trailing separator is no component of its own.
  auto len = static_cast<std::int64_t>(fullPath_.size()) - 1;
  if (len > 1 && fullPath_[static_cast<std::size_t>(len)] == u'\\') --len;
  const std::size_t found = len < 0 ? std::u16string::npos : fullPath_.rfind(u'\\', static_cast<std::size_t>(len));
  const std::int64_t last = found == std::u16string::npos ? -1 : static_cast<std::int64_t>(found);

  if (last == -1 || (last == 0 && len == 0)) {
    name_ = fullPath_;  // a root: "C:\", "\"
  } else {
    name_ = fullPath_.substr(static_cast<std::size_t>(last + 1), static_cast<std::size_t>(len - last));
    parentPath_ = fullPath_.substr(0, static_cast<std::size_t>(last));
    if (parentPath_.size() == 2 && parentPath_[1] == u':' &&
        ((parentPath_[0] >= u'A' && parentPath_[0] <= u'Z') || (parentPath_[0] >= u'a' && parentPath_[0] <= u'z'))) {
      parentPath_ += u'\\';  // the parent of "C:\a" is the drive root "C:\"
    } else if (parentPath_.empty()) {
      // A full path without a drive ("\tmp", as POSIX paths come back) has the
      // root "\" as its parent, so that a chain of creations reaches the root.
      parentPath_ = u"\\";
    }
  }
  Refresh(true);
}

bool DirectoryInfo::Exists() {
  Refresh(false);
  return stat_.attributes != 0 && (stat_.attributes & platform::kAttributeDirectory) != 0;
}

void DirectoryInfo::Delete(bool recursive) { Directory::Delete(fullPath_, recursive); }

void DirectoryInfo::Create() { Directory::CreateDirectory(fullPath_); }

boost::shared_ptr<DirectoryInfo> DirectoryInfo::Parent() const {
  if (parentPath_.empty()) return boost::shared_ptr<DirectoryInfo>();
  return boost::make_shared<DirectoryInfo>(parentPath_);
}

}  // namespace quarn::io
