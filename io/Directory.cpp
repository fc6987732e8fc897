#include "io/Directory.h"

#include <boost/make_shared.hpp>

#include "io/DirectoryInfo.h"
#include "io/Exception.h"
#include "io/File.h"
#include "io/IOError.h"
#include "io/Path.h"
#include "io/StringUtil.h"
#include "platform/Platform.h"

namespace quarn::io {

namespace {

bool HasInvalidPathChar(const std::u16string& path) {
  return path.find_first_of(Path::InvalidPathChars) != std::u16string::npos;
}

// The checks of Delete, in their own order: blank comes after invalid
// characters here, and ":" is not supported rather than a bad argument.
void CheckDirectoryPath(const std::u16string& path) {
  if (path.empty()) throw ArgumentException(u"Path is empty");
  if (HasInvalidPathChar(path)) throw ArgumentException(u"Path contains invalid chars");
  if (Trim(path).empty()) throw ArgumentException(u"Only blank characters in path");
  if (path == u":") throw NotSupportedException(u"Only ':' In path");
}

void RemoveDirectoryOrThrow(const std::u16string& path) {
  const platform::ErrorCode code = platform::RemoveDirectory(path);
  if (code == platform::kSuccess) return;
  if (code == platform::kErrorFileNotFound) {
    throw DirectoryNotFoundException(Format(u"Directory '%s' does not exists.", path));
  }
  throw MakeIOException(path, code);
}

// A trailing separator makes the system resolve a final link ("link/" names its
// target), so the link tests and removals work on the name without one.
std::u16string WithoutTrailingSeparators(std::u16string path) {
  while (path.size() > 1 && Path::IsDirectorySeparator(path.back())) path.pop_back();
  return path;
}

// True when `path` itself is a symbolic link or junction (the attribute query
// does not follow a final link).
bool IsLink(const std::u16string& path) {
  platform::AttributeData data;
  return platform::GetAttributeData(WithoutTrailingSeparators(path), &data) == platform::kSuccess &&
         (data.attributes & platform::kAttributeReparsePoint) != 0;
}

// Removes a link as a link. Windows removes a link to a directory with
// RemoveDirectory and any other with DeleteFile; POSIX unlinks every link.
void RemoveLink(const std::u16string& path) {
  const std::u16string link = WithoutTrailingSeparators(path);
  const platform::ErrorCode code = platform::DeleteFile(link);
  if (code == platform::kSuccess || platform::RemoveDirectory(link) == platform::kSuccess) return;
  throw MakeIOException(path, code);
}

struct Entry {
  std::u16string path;
  std::uint32_t attributes;
};

// Owns a directory search from FindFirst to FindClose.
class Search {
 public:
  explicit Search(platform::FindHandle handle) : handle_(handle) {}
  ~Search() {
    if (handle_ != platform::kInvalidFindHandle) platform::FindClose(handle_);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  platform::FindHandle get() const { return handle_; }

 private:
  platform::FindHandle handle_;
};

// Every entry of `path` matching `pattern` except "." and "..", with the
// attributes the search reports. A search that finds nothing, or cannot start,
// gives an empty list.
std::vector<Entry> ListEntries(const std::u16string& path, const std::u16string& pattern) {
  std::vector<Entry> entries;
  platform::FindEntry found;
  platform::ErrorCode error = platform::kSuccess;
  const Search search(platform::FindFirst(path + u"\\" + pattern, &found, &error));
  if (search.get() == platform::kInvalidFindHandle) return entries;
  do {
    if (found.name != u"." && found.name != u"..") {
      entries.push_back({Path::Combine(path, found.name), found.attributes});
    }
  } while (platform::FindNext(search.get(), &found, &error));
  return entries;
}

std::vector<std::u16string> EnumerateEntries(const std::u16string& path, const std::u16string& pattern,
                                             bool includeDirectories, bool includeFiles) {
  if (Trim(path).empty()) throw ArgumentException(u"The path does not have a valid format.");
  if (!Directory::Exists(path)) throw DirectoryNotFoundException();
  std::vector<std::u16string> result;
  for (Entry& entry : ListEntries(path, pattern)) {
    const bool isDirectory = (entry.attributes & platform::kAttributeDirectory) != 0;
    if (isDirectory ? includeDirectories : includeFiles) result.push_back(std::move(entry.path));
  }
  return result;
}

// Depth first: subdirectories, then the other entries, then the directory. A
// link is removed as a link wherever it is met and never descended: a link to a
// directory outside the tree (or a junction on Windows, which the search reports
// as a directory) would otherwise have that directory's contents deleted.
void DeleteTree(const std::u16string& path) {
  // The walk starts with a listing, and a listing of a missing folder says so
  // in its own words, before anything is removed.
  if (!Directory::Exists(path)) throw DirectoryNotFoundException();
  std::vector<std::u16string> subdirectories;
  std::vector<std::u16string> links;
  std::vector<std::u16string> files;
  for (Entry& entry : ListEntries(path, u"*")) {
    if ((entry.attributes & platform::kAttributeReparsePoint) != 0 || IsLink(entry.path)) {
      links.push_back(std::move(entry.path));
    } else if ((entry.attributes & platform::kAttributeDirectory) != 0) {
      subdirectories.push_back(std::move(entry.path));
    } else {
      files.push_back(std::move(entry.path));
    }
  }
  for (const std::u16string& subdirectory : subdirectories) DeleteTree(subdirectory);
  for (const std::u16string& link : links) RemoveLink(link);
  for (const std::u16string& file : files) File::Delete(file);
  RemoveDirectoryOrThrow(path);
}

const std::u16string& Checked(const boost::shared_ptr<std::u16string>& path) {
  if (!path) throw ArgumentNullException(u"path");
  return *path;
}

}  // namespace

bool Directory::Exists(const std::u16string& path) {
  platform::PathStatus status;
  return platform::QueryPathStatus(path, &status) && status.isDirectory;
}

boost::shared_ptr<DirectoryInfo> Directory::CreateDirectory(const std::u16string& path) {
  if (path.empty()) throw ArgumentException(u"Path is empty");
  if (Trim(path).empty()) throw ArgumentException(u"Only blank characters in path");
  if (HasInvalidPathChar(path)) throw ArgumentException(u"Path contains invalid chars");
  if (File::Exists(path)) {
    throw IOException(u"Cannot create " + path + u" because a file with the same name already exists.");
  }
  if (path == u":") throw ArgumentException(u"Only ':' In path");

  // The parent chain: each missing ancestor is created through the same checks,
  // nearest the root first, before the directory itself.
  const DirectoryInfo info(path);
  const boost::shared_ptr<DirectoryInfo> parent = info.Parent();
  if (parent && !parent->Exists()) parent->Create();
  const platform::ErrorCode code = platform::CreateDirectory(path);
  if (code != platform::kSuccess && code != platform::kErrorAlreadyExists && code != platform::kErrorFileExists) {
    throw MakeIOException(path, code);
  }
  return boost::make_shared<DirectoryInfo>(path);
}

boost::shared_ptr<DirectoryInfo> Directory::CreateDirectory(const boost::shared_ptr<std::u16string>& path) {
  return CreateDirectory(Checked(path));
}

void Directory::Delete(const std::u16string& path) {
  CheckDirectoryPath(path);
  RemoveDirectoryOrThrow(path);
}

void Directory::Delete(const std::u16string& path, bool recursive) {
  CheckDirectoryPath(path);
  if (!recursive) {
    Delete(path);
  } else if (IsLink(path)) {
    RemoveLink(path);
  } else {
    DeleteTree(path);
  }
}

void Directory::Delete(const boost::shared_ptr<std::u16string>& path) { Delete(Checked(path)); }

void Directory::Delete(const boost::shared_ptr<std::u16string>& path, bool recursive) {
  Delete(Checked(path), recursive);
}

std::vector<std::u16string> Directory::GetDirectories(const std::u16string& path) {
  return EnumerateEntries(path, u"*", true, false);
}

std::vector<std::u16string> Directory::GetDirectories(const std::u16string& path, const std::u16string& pattern) {
  return EnumerateEntries(path, pattern, true, false);
}

std::vector<std::u16string> Directory::GetFiles(const std::u16string& path) {
  return EnumerateEntries(path, u"*", false, true);
}

std::vector<std::u16string> Directory::GetFiles(const std::u16string& path, const std::u16string& pattern) {
  return EnumerateEntries(path, pattern, false, true);
}

std::vector<std::u16string> Directory::GetFileSystemEntries(const std::u16string& path) {
  return EnumerateEntries(path, u"*", true, true);
}

std::vector<std::u16string> Directory::GetFileSystemEntries(const std::u16string& path, const std::u16string& pattern) {
  return EnumerateEntries(path, pattern, true, true);
}

}  // namespace quarn::io
