// POSIX backend: file-system queries and changes, directory search, temporary
// files and the current directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

constexpr std::uint64_t kEpochDifference = 11644473600ull;  // seconds from 1601-01-01 to 1970-01-01

// Counts 100-nanosecond steps from 1601. Seconds 0 and 250 nanoseconds give 116444736000000000 +
// 2, the odd 50 nanoseconds being dropped.
std::uint64_t ToFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::int64_t since1601 = seconds + static_cast<std::int64_t>(kEpochDifference);
  // A time before 1601 becomes 0; cast to unsigned, the negative count would turn into a date far
  // in the future.
  if (since1601 < 0) return 0;
  return static_cast<std::uint64_t>(since1601) * 10000000ull + static_cast<std::uint64_t>(nanoseconds / 100);
}

// Reads nothing but st_mode, so a caller may pass a stat with the other fields left zero.
// linkToDirectory matters just for a symbolic link, whose own mode cannot tell what it points to.
std::uint32_t AttributesOf(const struct stat& status, bool linkToDirectory) {
  if (S_ISLNK(status.st_mode)) {
    return kAttributeReparsePoint | (linkToDirectory ? kAttributeDirectory : 0);
  }
  std::uint32_t attributes = S_ISDIR(status.st_mode) ? kAttributeDirectory : 0;
  // The owner's write bit alone decides this; group and other bits, and whether this process could
  // really write, play no part.
  if ((status.st_mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  // The normal attribute stands for "no other attribute" and is never combined with one: a
  // writable regular file gets it, a read-only one gets kAttributeReadOnly by itself.
  return attributes == 0 ? kAttributeNormal : attributes;
}

}  // namespace

// Every failure comes back as a plain false with the status left untouched. Symbolic links are
// followed, so a link to a directory counts as a directory and a dangling link as nothing.
bool QueryPathStatus(const std::u16string& path, PathStatus* status) {
  if (status == nullptr || path.empty()) return false;
  // The run-time library's rules are for Windows-form paths; a verbatim one is the system's own name.
  if (!posix::IsVerbatim(path)) {
    // POSIX allows both characters in a file name, so stat could find such a file; the check has
    // to come before the conversion.
    if (path.find_first_of(u"?*") != std::u16string::npos) return false;
    // A trailing separator names nothing except the root itself.
    if (IsSeparator(path.back()) && path.size() != 1) return false;
  }
  std::string native;
  if (posix::ToNativePath(path, &native) != kSuccess) return false;  // drives, shares, NULs
  struct stat result {};
  if (::stat(native.c_str(), &result) != 0) return false;
  status->isDirectory = S_ISDIR(result.st_mode);
  status->size = S_ISDIR(result.st_mode) ? 0 : static_cast<std::int64_t>(result.st_size);
  return true;
}

// Describes the path itself, so a symbolic link gives the link's own times and size, with the
// target consulted for the directory attribute. The data is written only once the query has
// succeeded.
ErrorCode GetAttributeData(const std::u16string& path, AttributeData* data) {
  if (data == nullptr) return kErrorInvalidParameter;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  struct statx result {};
  // statx is used because struct stat has no birth time on Linux. The file system may leave the
  // birth time out even when asked, which is why stx_mask is tested further down.
  if (::statx(AT_FDCWD, native.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &result) != 0) {
    return posix::FromErrno(errno, native, false);
  }
  // A carrier for the mode, so that the S_IS macros and AttributesOf can be used on a statx
  // result; its other fields stay zero.
  struct stat plain {};
  plain.st_mode = result.stx_mode;
  bool linkToDirectory = false;
  if (S_ISLNK(plain.st_mode)) {
    struct stat target {};
    // This stat follows the link. A dangling link makes it fail, and the link is then reported
    // without the directory attribute.
    linkToDirectory = ::stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
  }
  data->attributes = AttributesOf(plain, linkToDirectory);
  // Not every file system records a birth time; the change time stands in for it then.
  const struct statx_timestamp& born = (result.stx_mask & STATX_BTIME) != 0 ? result.stx_btime : result.stx_ctime;
  data->creationTime = ToFileTime(born.tv_sec, born.tv_nsec);
  data->lastAccessTime = ToFileTime(result.stx_atime.tv_sec, result.stx_atime.tv_nsec);
  data->lastWriteTime = ToFileTime(result.stx_mtime.tv_sec, result.stx_mtime.tv_nsec);
  data->size = S_ISDIR(plain.st_mode) ? 0 : result.stx_size;
  return kSuccess;
}

ErrorCode DeleteFile(const std::u16string& path) {
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  struct stat status {};
  // lstat does not follow links, so a link to a directory passes this test and the link itself is
  // unlinked. When lstat fails, the code goes on and lets unlink supply the error.
  if (::lstat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return kErrorAccessDenied;
  // Windows refuses to delete a file that is open without delete sharing.
  if (posix::DeletionRefused(native)) return kErrorSharingViolation;
  if (::unlink(native.c_str()) != 0) return posix::FromErrno(errno, native, false);
  return kSuccess;
}

ErrorCode CreateDirectory(const std::u16string& path) {
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  // The process umask is taken off these permissions: with a umask of 022 the directory gets 0755.
  if (::mkdir(native.c_str(), 0777) != 0) {
    // Windows reports a missing parent as "path not found" whatever the last component.
    if (errno == ENOENT) return kErrorPathNotFound;
    return posix::FromErrno(errno, native, true);
  }
  return kSuccess;
}

// Removes an empty directory or a symbolic link to a directory; for a link, just the link goes and
// the target keeps its contents.
ErrorCode RemoveDirectory(const std::u16string& path) {
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  // The trailing slashes had to go first: lstat on "link/" would resolve the link and report the
  // directory behind it, and the link branch below would be missed. A lone "/" is kept.
  struct stat status {};
  if (::lstat(native.c_str(), &status) != 0) return posix::FromErrno(errno, native, true);
  if (S_ISLNK(status.st_mode)) {
    struct stat target {};
    // A dangling link and a link to a file both end here, since neither names a directory.
    if (::stat(native.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return kErrorDirectory;
    if (::unlink(native.c_str()) != 0) return posix::FromErrno(errno, native, true);
    return kSuccess;
  }
  if (!S_ISDIR(status.st_mode)) return kErrorDirectory;
  if (::rmdir(native.c_str()) != 0) {
    // POSIX lets rmdir report a directory with entries by either of these codes.
    if (errno == EEXIST || errno == ENOTEMPTY) return kErrorDirNotEmpty;
    return posix::FromErrno(errno, native, true);
  }
  return kSuccess;
}

// ---------------------------------------------------------------------------
// Directory search.

namespace {

// Windows wildcard matching, by code point so that '?' takes a whole surrogate
// pair: '*' matches any run, '?' one character, and a final ".*" also matches a
// name without that extension ("*.*" matches every name). Each (pattern, name)
// position is decided once, so a pattern of many stars costs at most
// pattern length x name length steps.
class WildcardMatcher {
 public:
  // Both strings are held by reference and must outlive the matcher. The table has one extra row
  // and column because "pattern used up" and "name used up" are positions too.
  WildcardMatcher(const std::u16string& pattern, const std::u16string& name)
      : pattern_(pattern), name_(name), memo_((pattern.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Matches() { return From(0, 0); }

 private:
  static constexpr signed char kUnknown = -1;

  // Tells whether the pattern from p on matches the name from n on. The table is laid out row by
  // row: with a three-unit name, p = 2 and n = 1 use slot 2 * 4 + 1 = 9.
  bool From(std::size_t p, std::size_t n) {
    // The reference stays valid through the recursion in Decide because the table is never
    // resized. Each nested call moves p or n forward, so it cannot come back to this slot.
    signed char& known = memo_[p * (name_.size() + 1) + n];
    if (known == kUnknown) known = Decide(p, n) ? 1 : 0;
    return known == 1;
  }

  // Called when the name is used up but the pattern is not. For "*.*" and "readme", the star takes
  // all six letters, ".*" is left over at p = 1, and the name matches.
  bool OnlyOptionalLeft(std::size_t p) const {
    return pattern_.compare(p, std::u16string::npos, u".*") == 0 ||
           pattern_.find_first_not_of(u'*', p) == std::u16string::npos;
  }

  bool Decide(std::size_t p, std::size_t n) {
    // A used-up pattern matches only a used-up name, so "a" does not match "ab".
    if (p == pattern_.size()) return n == name_.size();
    const char16_t c = pattern_[p];
    if (c == u'*') {
      // Either the star takes nothing more, or it takes one more unit.
      return From(p + 1, n) || (n < name_.size() && From(p, n + 1));
    }
    // This must come before the code below reads name_[n]. It also makes '?' require a character:
    // "a?" does not match "a".
    if (n == name_.size()) return OnlyOptionalLeft(p);
    if (c == u'?') {
      // A high surrogate followed by a low one counts as one character and advances n by 2; an
      // unpaired surrogate advances it by 1.
      const bool pair = name_[n] >= 0xD800 && name_[n] <= 0xDBFF && n + 1 < name_.size() && name_[n + 1] >= 0xDC00 &&
                        name_[n + 1] <= 0xDFFF;
      return From(p + 1, n + (pair ? 2 : 1));
    }
    // Units are compared exactly, so letter case matters.
    return c == name_[n] && From(p + 1, n + 1);
  }

  const std::u16string& pattern_;
  const std::u16string& name_;
  std::vector<signed char> memo_;
};

bool Matches(const std::u16string& pattern, const std::u16string& name) {
  return WildcardMatcher(pattern, name).Matches();
}

// State of one search between calls. It owns the directory stream, so dropping the Search closes
// the stream, including on FindFirst's early returns.
struct Search {
  DIR* directory = nullptr;
  std::string nativeDirectory;
  std::u16string pattern;
  int dotsLeft = 0;  // "." and ".." still to report
  ~Search() {
    if (directory != nullptr) ::closedir(directory);
  }
};

// Guards the table of searches. It is a function-local static, so it is built on first use and
// does not depend on initialization order between source files.
std::mutex& SearchMutex() {
  static std::mutex mutex;
  return mutex;
}
// Callers hold SearchMutex while they use the map. The searches sit behind unique_ptr, so a Search
// keeps its address while other handles are added or erased.
std::map<FindHandle, std::unique_ptr<Search>>& Searches() {
  static std::map<FindHandle, std::unique_ptr<Search>> searches;
  return searches;
}

// The next matching entry of `search`; false at the end.
bool NextEntry(Search& search, FindEntry* entry) {
  // The two names are made up here, not read from the directory: a count of 2 gives ".", 1 gives
  // "..". They go through the pattern like other names, so "*.txt" reports neither.
  while (search.dotsLeft > 0) {
    const std::u16string name = search.dotsLeft == 2 ? u"." : u"..";
    --search.dotsLeft;
    if (Matches(search.pattern, name)) {
      entry->name = name;
      entry->attributes = kAttributeDirectory;
      return true;
    }
  }
  for (;;) {
    // readdir returns null both at the end and on failure, and sets errno only on failure.
    // Clearing it before each read lets FindNext tell the two apart after a false return.
    errno = 0;
    const struct dirent* found = ::readdir(search.directory);
    if (found == nullptr) return false;
    // Copied because the dirent belongs to the stream and a later readdir may overwrite it.
    const std::string native = found->d_name;
    if (native == "." || native == "..") continue;  // reported first, as Windows does
    const std::u16string name = posix::Utf8ToUtf16(native);
    if (!Matches(search.pattern, name)) continue;
    struct stat status {};
    // readdir gives a bare name, which would otherwise be looked up in the current directory. The
    // root already ends in a slash and gets no second one.
    const std::string full = search.nativeDirectory + (search.nativeDirectory.back() == '/' ? "" : "/") + native;
    std::uint32_t attributes = kAttributeNormal;
    // An entry that vanished since it was read makes lstat fail; it is still reported, with the
    // normal attribute.
    if (::lstat(full.c_str(), &status) == 0) attributes = AttributesOf(status, false);
    entry->name = name;
    entry->attributes = attributes;
    return true;
  }
}

}  // namespace

// Opens a search and delivers its first match at once, so a valid handle means that the entry has
// been filled. The caller ends the search with FindClose.
FindHandle FindFirst(const std::u16string& pattern, FindEntry* entry, ErrorCode* error) {
  ErrorCode ignored = kSuccess;
  if (error == nullptr) error = &ignored;
  if (entry == nullptr) {
    *error = kErrorInvalidParameter;
    return kInvalidFindHandle;
  }
  std::size_t split = pattern.find_last_of(u"\\/");
  // "dir\*.txt" searches "dir" for "*.txt", and a pattern without a separator searches the current
  // directory. With the separator at index 0, as in "\*.txt", that one character is kept so that
  // the root is searched.
  std::u16string directory = split == std::u16string::npos ? u"." : pattern.substr(0, split == 0 ? 1 : split);
  const std::u16string name = split == std::u16string::npos ? pattern : pattern.substr(split + 1);
  // A pattern ending in a separator, such as "dir\", names no entry to look for.
  if (name.empty()) {
    *error = kErrorFileNotFound;
    return kInvalidFindHandle;
  }
  auto search = std::make_unique<Search>();
  const ErrorCode pathError = posix::ToNativePath(directory, &search->nativeDirectory);
  // Only the directory part went through ToNativePath, so the name part needs its own test for an
  // embedded NUL.
  if (pathError != kSuccess || name.find(char16_t(0)) != std::u16string::npos) {
    *error = pathError != kSuccess ? pathError : kErrorInvalidName;
    return kInvalidFindHandle;
  }
  search->directory = ::opendir(search->nativeDirectory.c_str());
  if (search->directory == nullptr) {
    *error = errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : posix::FromErrno(errno);
    return kInvalidFindHandle;
  }
  search->pattern = name;
  // A root has no "." and ".." entries on Windows.
  search->dotsLeft = search->nativeDirectory == "/" ? 0 : 2;
  // The search is not in the table yet, so returning here destroys it and closes the stream.
  if (!NextEntry(*search, entry)) {
    *error = kErrorFileNotFound;
    return kInvalidFindHandle;
  }
  // The counter is atomic because handles are drawn before the mutex is taken. Each search gets a
  // fresh number, so a closed handle does not come to mean a later search.
  static std::atomic<FindHandle> nextHandle{1};
  const FindHandle handle = nextHandle++;
  std::lock_guard<std::mutex> lock(SearchMutex());
  Searches()[handle] = std::move(search);
  *error = kSuccess;
  return handle;
}

bool FindNext(FindHandle search, FindEntry* entry, ErrorCode* error) {
  ErrorCode ignored = kSuccess;
  if (error == nullptr) error = &ignored;
  // The pointer is fetched under the lock but used after it is released, so a slow directory read
  // does not hold up other searches. FindClose must therefore not run on this handle at the same
  // time.
  Search* state = nullptr;
  {
    std::lock_guard<std::mutex> lock(SearchMutex());
    const auto found = Searches().find(search);
    if (found != Searches().end()) state = found->second.get();
  }
  if (state == nullptr || entry == nullptr) {
    *error = state == nullptr ? kErrorInvalidHandle : kErrorInvalidParameter;
    return false;
  }
  // One search belongs to one thread at a time, as on Windows.
  if (!NextEntry(*state, entry)) {
    *error = errno != 0 ? posix::FromErrno(errno) : kErrorNoMoreFiles;
    return false;
  }
  *error = kSuccess;
  return true;
}

void FindClose(FindHandle search) {
  // Declared outside the locked block so that the Search is destroyed, and closedir runs, after
  // the mutex is released. An unknown or already closed handle is ignored.
  std::unique_ptr<Search> closing;
  {
    std::lock_guard<std::mutex> lock(SearchMutex());
    const auto found = Searches().find(search);
    if (found == Searches().end()) return;
    closing = std::move(found->second);
    Searches().erase(found);
  }
}

// ---------------------------------------------------------------------------
// Renaming, absolute paths, directory listings and file status.

namespace {

// A symbolic link can be reported only for a mode obtained without following links; after a plain
// stat the mode is the target's.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::File;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::SymbolicLink;
  return FileKind::Other;
}

// The current directory in native form; false with `*error` set when the system reports none.
bool NativeCurrentDirectory(std::string* directory, ErrorCode* error) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(&buffer[0], buffer.size()) != nullptr) break;
    // ERANGE means the buffer is too small, and it is doubled from 256 bytes. The last size tried
    // is 2 MiB, since 1 MiB does not yet exceed the limit; after that the error is returned.
    if (errno != ERANGE || buffer.size() > (1u << 20)) {
      *error = posix::FromErrno(errno);
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
  // getcwd writes a terminated string into a larger buffer; the unused tail is cut off here.
  buffer.resize(buffer.find('\0'));
  if (buffer.empty() || buffer[0] != '/') {  // "(unreachable)" and the like
    *error = kErrorPathNotFound;
    return false;
  }
  *directory = buffer;
  return true;
}

// "/a/./b//c/../d/" => "/a/b/d"; ".." at the root stays at the root.
std::string NormalPath(const std::string& absolute) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The comparison admits start == size, which handles the empty piece after a final slash: for
  // "/a/" the last pass starts at 3, adds nothing, and moves start to 4, ending the loop.
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string name = absolute.substr(start, end - start);
    if (name == "..") {
      // Works on the text alone: the previous name is dropped without asking whether it is a
      // symbolic link.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& name : names) result += "/" + name;
  return result.empty() ? "/" : result;
}

}  // namespace

ErrorCode RenameReplacing(const std::u16string& from, const std::u16string& to) {
  std::string nativeFrom;
  std::string nativeTo;
  ErrorCode pathError = posix::ToNativePath(from, &nativeFrom);
  if (pathError == kSuccess) pathError = posix::ToNativePath(to, &nativeTo);
  if (pathError != kSuccess) return pathError;
  if (::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) {
    // Saved because the lstat below may overwrite errno.
    const int error = errno;
    // Windows refuses to replace a directory with a file as a denied access.
    if (error == EISDIR || error == ENOTEMPTY || error == EEXIST) return kErrorAccessDenied;
    struct stat source {};
    // If the source still exists, the trouble lies with the destination, so the error is worked
    // out for that path; otherwise for the source.
    return posix::FromErrno(error, ::lstat(nativeFrom.c_str(), &source) == 0 ? nativeTo : nativeFrom, false);
  }
  return kSuccess;
}

std::u16string VerbatimPath(const std::u16string& native) { return posix::kVerbatimPrefix + native; }

// Only the slash separates native paths; a backslash is an ordinary character in a POSIX file
// name, unlike in IsSeparator.
bool IsNativeSeparator(char16_t c) { return c == u'/'; }

// Works without looking up the path, so the file need not exist. The result keeps the native form
// with forward slashes.
ErrorCode AbsolutePath(const std::u16string& path, std::u16string* absolute) {
  if (absolute == nullptr) return kErrorInvalidParameter;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  if (native[0] != '/') {
    std::string current;
    ErrorCode error = kSuccess;
    if (!NativeCurrentDirectory(&current, &error)) return error;
    // In "/work/a", the path "../b" becomes "/work/a/../b" here, and NormalPath turns it into
    // "/work/b".
    native = current + "/" + native;
  }
  *absolute = posix::Utf8ToUtf16(NormalPath(native));
  return kSuccess;
}

namespace {

// The entries of the open `directory`, their paths made from `prefix` (the
// folder's native path and a final slash).
ErrorCode ListOpenDirectory(DIR* directory, const std::string& prefix, bool verbatim,
                            std::vector<DirectoryEntry>* entries) {
  // Entries are gathered here and handed over at the end, so an error halfway leaves the caller
  // without a partial list.
  std::vector<DirectoryEntry> found;
  for (;;) {
    // Needed before each read, since a null from readdir is an error only if errno has changed
    // from 0.
    errno = 0;
    const struct dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) return posix::FromErrno(errno);
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry listed;
    listed.name = posix::Utf8ToUtf16(name);
    // A name that does not come back from UTF-16 unchanged, or that holds what
    // the conversion at this boundary turns into a separator, names another file.
    if ((!verbatim && name.find('\\') != std::string::npos) || posix::Utf16ToUtf8(listed.name) != name) {
      // One such name fails the whole listing instead of being skipped, so the caller cannot
      // mistake an incomplete list for a full one.
      return kErrorInvalidName;
    }
    listed.path = posix::Utf8ToUtf16(prefix + name);
    // Most file systems say what an entry is in the listing itself; only where
    // one does not is the entry asked, so a folder costs no query per entry.
    switch (entry->d_type) {
      case DT_REG:
        listed.kind = FileKind::File;
        break;
      case DT_DIR:
        listed.kind = FileKind::Directory;
        break;
      case DT_LNK:
        listed.kind = FileKind::SymbolicLink;
        break;
      case DT_UNKNOWN: {
        struct stat status {};
        // Asked relative to the open directory and without following links, so a link gets the
        // same kind here as it would from DT_LNK.
        if (::fstatat(::dirfd(directory), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
          // Gone between the listing and the query: the listing no longer holds it.
          if (errno == ENOENT) continue;
          return posix::FromErrno(errno, prefix + name, false);
        }
        listed.kind = KindOf(status.st_mode);
        break;
      }
      default:
        listed.kind = FileKind::Other;
        break;
    }
    found.push_back(std::move(listed));
  }
  *entries = std::move(found);
  return kSuccess;
}

// Turns a handle into a descriptor, or -1 if it is out of range. Without the upper bound, a value
// such as 4294967299 would narrow to 3 and reach an unrelated open file.
int FolderDescriptor(FolderHandle folder) {
  if (folder < 0 || folder > INT32_MAX) return -1;
  return static_cast<int>(folder);
}

}  // namespace

ErrorCode ListDirectory(const std::u16string& path, std::vector<DirectoryEntry>* entries) {
  if (entries == nullptr) return kErrorInvalidParameter;
  entries->clear();
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  DIR* directory = ::opendir(native.c_str());
  if (directory == nullptr) return posix::FromErrno(errno, native, false);
  // Closes the stream on every way out of the listing, errors included.
  const std::unique_ptr<DIR, int (*)(DIR*)> owner(directory, &::closedir);
  // The prefix must end in exactly one added slash at most: "/a" becomes "/a/", while "/" stays as
  // it is.
  return ListOpenDirectory(directory, native.back() == '/' ? native : native + "/", posix::IsVerbatim(path), entries);
}

// The handle is the descriptor itself, owned by the caller and given back through CloseFolder. On
// failure it holds kNoFolder.
ErrorCode OpenFolder(const std::u16string& path, FolderHandle* folder) {
  if (folder == nullptr) return kErrorInvalidParameter;
  *folder = kNoFolder;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  int fd = -1;
  do {
    // O_DIRECTORY makes the open fail for anything but a directory, and O_CLOEXEC keeps the
    // descriptor from passing to a program started by exec. An open interrupted by a signal is
    // repeated.
    fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return posix::FromErrno(errno, native, false);
  *folder = fd;
  return kSuccess;
}

// Opens the entry by name relative to the parent's descriptor, so the result still lies in that
// folder if the folder's path has been renamed meanwhile. entry.path is not used.
ErrorCode OpenFolderAt(FolderHandle parent, const DirectoryEntry& entry, FolderHandle* folder) {
  if (folder == nullptr) return kErrorInvalidParameter;
  *folder = kNoFolder;
  const int at = FolderDescriptor(parent);
  if (at < 0) return kErrorInvalidHandle;
  const std::string name = posix::Utf16ToUtf8(entry.name);
  // A slash would let the name reach beyond a direct child, and with a leading slash openat would
  // ignore the parent altogether.
  if (name.empty() || name.find('/') != std::string::npos) return kErrorInvalidName;
  int fd = -1;
  do {
    fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // The parent is already open, so a missing name means the entry is missing and not the path to
  // it.
  if (fd < 0) return errno == ENOENT ? kErrorFileNotFound : posix::FromErrno(errno);
  *folder = fd;
  return kSuccess;
}

// The entries come from the open folder; the path serves only to build their path fields and to
// choose the verbatim rule, so it should name the same folder.
ErrorCode ListFolder(FolderHandle folder, const std::u16string& path, std::vector<DirectoryEntry>* entries) {
  if (entries == nullptr) return kErrorInvalidParameter;
  entries->clear();
  const int fd = FolderDescriptor(folder);
  if (fd < 0) return kErrorInvalidHandle;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  // The listing owns a copy of the descriptor, so that the folder stays open for its entries.
  const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return posix::FromErrno(errno);
  // On success the stream takes over the duplicate and closedir closes it. On failure the
  // duplicate is still ours, so it is closed by hand, with errno saved first.
  DIR* directory = ::fdopendir(listed);
  if (directory == nullptr) {
    const int error = errno;
    ::close(listed);
    return posix::FromErrno(error);
  }
  // The duplicate shares its read position with the original descriptor, so the rewind is needed:
  // a second listing of the same folder would otherwise start where the first one ended.
  const std::unique_ptr<DIR, int (*)(DIR*)> owner(directory, &::closedir);
  ::rewinddir(directory);
  return ListOpenDirectory(directory, native.back() == '/' ? native : native + "/", posix::IsVerbatim(path), entries);
}

void posix::FillFileStatus(const struct stat& result, FileStatus* status) {
  status->kind = KindOf(result.st_mode);
  // Directories, devices and other kinds report 0, because their st_size is not a length of file
  // content.
  status->size = status->kind == FileKind::File ? static_cast<std::int64_t>(result.st_size) : 0;
  // Device and inode number together identify a file: two hard links to one file give the same
  // pair, while an inode number alone can recur on another device.
  status->identity.volume = static_cast<std::uint64_t>(result.st_dev);
  status->identity.index = static_cast<std::uint64_t>(result.st_ino);
  status->lastWriteTime = ToFileTime(result.st_mtim.tv_sec, result.st_mtim.tv_nsec);
}

using posix::FillFileStatus;

// Follows symbolic links, so the kind is the target's and a dangling link fails as a missing file.
ErrorCode QueryFileStatus(const std::u16string& path, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  struct stat result {};
  if (::stat(native.c_str(), &result) != 0) return posix::FromErrno(errno, native, false);
  FillFileStatus(result, status);
  return kSuccess;
}

ErrorCode QueryEntryFileStatus(FolderHandle folder, const DirectoryEntry& entry, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  const int fd = FolderDescriptor(folder);
  if (fd < 0) return kErrorInvalidHandle;
  const std::string name = posix::Utf16ToUtf8(entry.name);
  if (name.empty() || name.find('/') != std::string::npos) return kErrorInvalidName;
  struct stat result {};
  // The flag 0 follows links, unlike the query in ListOpenDirectory: an entry listed as a symbolic
  // link gets its target's status here.
  if (::fstatat(fd, name.c_str(), &result, 0) != 0) {
    // Which of the two a missing file is depends on the path as a whole, asked only then.
    std::string native;
    if (errno == ENOENT && posix::ToNativePath(entry.path, &native) == kSuccess)
      return posix::FromErrno(ENOENT, native, false);
    return posix::FromErrno(errno);
  }
  FillFileStatus(result, status);
  return kSuccess;
}

// Asks the descriptor, so the answer stays about the folder that was opened even if its path now
// leads elsewhere.
ErrorCode QueryFolderStatus(FolderHandle folder, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  const int fd = FolderDescriptor(folder);
  if (fd < 0) return kErrorInvalidHandle;
  struct stat result {};
  if (::fstat(fd, &result) != 0) return posix::FromErrno(errno);
  FillFileStatus(result, status);
  return kSuccess;
}

// The handle must not be used afterwards, since the system may give the same number to the next
// file opened. Out-of-range handles are ignored.
void CloseFolder(FolderHandle folder) {
  const int fd = FolderDescriptor(folder);
  if (fd >= 0) ::close(fd);
}

ErrorCode QueryHandleStatus(Handle handle, FileStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  // The same range rule as in FolderDescriptor, applied before the handle is narrowed to a
  // descriptor.
  if (handle < 0 || handle > INT32_MAX) return kErrorInvalidHandle;
  struct stat result {};
  if (::fstat(static_cast<int>(handle), &result) != 0) return posix::FromErrno(errno);
  FillFileStatus(result, status);
  return kSuccess;
}

// ---------------------------------------------------------------------------
// Temporary files and the current directory.

std::u16string GetTempPath(std::uint32_t capacity) {
  const char* variable = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  std::string native = variable != nullptr && *variable != 0 ? variable : "/tmp";
  std::u16string path = posix::ToWindowsPath(native);
  // The result ends in a backslash, so a file name can be appended directly. That character counts
  // towards the capacity: a text of 5 characters, backslash included, needs a capacity of 6.
  if (path.empty() || path.back() != u'\\') path += u'\\';
  // Like GetTempPathW, a buffer too small for the text and its terminator gets nothing.
  if (path.size() + 1 > capacity) return std::u16string();
  return path;
}

// Creates the file, empty, as well as naming it, which reserves the name; removing it is left to
// the caller. An empty directory gives a name relative to the current directory.
ErrorCode GetTempFileName(const std::u16string& directory, const std::u16string& prefix, std::u16string* name) {
  if (name == nullptr) return kErrorInvalidParameter;
  std::u16string base = directory;
  if (!base.empty() && !IsSeparator(base.back())) base += u'\\';
  // GetTempFileNameW uses at most three characters of the prefix.
  base += prefix.substr(0, 3);
  static std::atomic<unsigned> counter{0};
  // Clock and process id just spread the starting points, so that processes seldom try the same
  // names; uniqueness itself comes from the exclusive open below.
  const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<unsigned>(::getpid()) << 8);
  const char16_t* digits = u"0123456789ABCDEF";
  for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
    // A sum ending in 0x12A4 becomes 0x12A5: the low 16 bits are kept and the lowest bit is set.
    const unsigned unique = ((seed + counter++) & 0xFFFF) | 1;  // never 0, as on Windows
    std::u16string candidate = base;
    // Writes four hexadecimal digits, highest first, with leading zeros kept: 0x00AF gives "00AF".
    for (int shift = 12; shift >= 0; shift -= 4) candidate += digits[(unique >> shift) & 0xF];
    candidate += u".tmp";
    std::string native;
    const ErrorCode pathError = posix::ToNativePath(candidate, &native);
    if (pathError != kSuccess) return pathError;
    // With O_CREAT and O_EXCL, testing for the name and creating it are one step, so two callers
    // cannot both get the same file. Mode 0600 admits the owner alone.
    const int fd = ::open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      ::close(fd);
      *name = candidate;
      return kSuccess;
    }
    // A taken name is the one failure that another number can cure; the others would recur and end
    // the loop at once.
    if (errno == EEXIST) continue;
    if (errno == ENOENT || errno == ENOTDIR) return kErrorDirectory;  // GetTempFileNameW's code for a bad folder
    return posix::FromErrno(errno);
  }
  return kErrorFileExists;
}

// Failure is reported as an empty string and the reason is dropped.
std::u16string GetCurrentDirectory() {
  std::string directory;
  ErrorCode ignored = kSuccess;
  if (!NativeCurrentDirectory(&directory, &ignored)) return std::u16string();
  return posix::ToWindowsPath(directory);
}

}  // namespace quarn::platform
