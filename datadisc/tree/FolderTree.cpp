#include "datadisc/tree/FolderTree.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "datadisc/tree/DataFile.h"
#include "datadisc/tree/SystemError.h"
#include "datadisc/tree/Text.h"
#include "platform/Platform.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::datadisc {

namespace {

using NodeRef = quarn::Ref<burner::IDataFile>;

bool IsSeparator(char c) { return platform::IsNativeSeparator(static_cast<char16_t>(static_cast<unsigned char>(c))); }

// "/home/dvd/" => "/home/dvd", "C:\dvd\" => "C:\dvd"; a root ("/", "C:\") stays.
std::string WithoutFinalSeparator(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == ':')) path.pop_back();
  return path;
}

// "/home/dvd" => "dvd", "C:\dvd" => "dvd" (Windows); "/" and "C:\" => "". On POSIX "/m/a\b" => "a\b".
std::string LastName(const std::string& path) {
  std::size_t separator = path.size();
  while (separator > 0 && !IsSeparator(path[separator - 1])) --separator;
  std::size_t start = separator;
  separator = separator == 0 ? std::string::npos : separator - 1;
  if (separator == std::string::npos && path.size() >= 2 && path[1] == ':') start = 2;
  return path.substr(start);
}

std::string Utf8(const std::u16string& text) { return EncodeUtf8(text); }

// A file time (100-nanosecond steps since 1601) as whole seconds since 1970.
std::int64_t SecondsSince1970(std::uint64_t fileTime) {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t k1601To1970Seconds = 11644473600;
  return static_cast<std::int64_t>(fileTime / kTicksPerSecond) - k1601To1970Seconds;
}

struct Entry {
  std::string name;  // UTF-8
  platform::DirectoryEntry listed;
};

// At most this many folders of one load are held open at once: in a deeper
// tree a folder is let go while the load is below it, and opened again by its
// path only when entries of its own remain to be read.
constexpr int kMostOpenFolders = 64;

struct IdentityHash {
  std::size_t operator()(const platform::FileIdentity& identity) const {
    return std::hash<std::uint64_t>()(identity.index * 0x9E3779B97F4A7C15ull ^ identity.volume);
  }
};

// What one load carries down the tree.
struct Load {
  bool followLinksOut = false;
  std::u16string root;  // the folder with every link resolved, and a final separator
  // Every folder already read: a second link to one would read it again (and
  // a link back to one that is being read would repeat the tree forever), so
  // it is left out. Each folder's identity is looked up once.
  std::unordered_set<platform::FileIdentity, IdentityHash> folders;
  // The folder's path as its entries' paths begin (UTF-8): the first bytes of
  // every source path that no link of the folder's own leads to.
  std::string folderPrefix;
  std::string failure;  // set on failure: the sentence naming the entry and why
  burner::LoadFolderFailure reason = burner::LoadFolderFailure::None;  // and the reason it gives
  // The files to leave out, by identity, and the tree paths of the entries left out for them.
  std::unordered_set<platform::FileIdentity, IdentityHash> leaveOut;
  std::vector<std::string> leftOut;
  int openFolders = 0;  // folders of the load open now
};

// A folder of the load, open while the load reads it: its entries are asked
// by name from it, so that no query walks the whole path from the root again.
// Let go, it is opened again from the nearest folder above it still open, name
// by name, each folder on the way checked to be the one read before.
class HeldFolder {
 public:
  // `entry`: the folder as its parent `parent` listed it; both null for the root.
  HeldFolder(platform::FolderHandle handle, const platform::DirectoryEntry* entry,
             const platform::FileIdentity& identity, HeldFolder* parent, Load& load)
      : handle_(handle), entry_(entry), identity_(identity), parent_(parent), load_(load) {
    if (handle_ != platform::kNoFolder) ++load_.openFolders;
  }
  ~HeldFolder() { LetGo(); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  platform::FolderHandle get() const { return handle_; }
  void LetGo() {
    if (handle_ == platform::kNoFolder || parent_ == nullptr) return;  // the root stays open
    platform::CloseFolder(handle_);
    handle_ = platform::kNoFolder;
    --load_.openFolders;
  }
  // Opens the folder again when it was let go; kErrorPathNotFound when another
  // folder than the one read stands on the way now.
  platform::ErrorCode Hold() {
    if (handle_ != platform::kNoFolder) return platform::kSuccess;
    std::vector<HeldFolder*> down;
    HeldFolder* above = this;
    for (; above->handle_ == platform::kNoFolder; above = above->parent_) down.push_back(above);
    platform::FolderHandle from = above->handle_;
    for (auto next = down.rbegin(); next != down.rend(); ++next) {
      platform::FolderHandle opened = platform::kNoFolder;
      platform::ErrorCode code = platform::OpenFolderAt(from, *(*next)->entry_, &opened);
      platform::FileStatus status;
      if (code == platform::kSuccess && (platform::QueryFolderStatus(opened, &status) != platform::kSuccess ||
                                         status.identity != (*next)->identity_)) {
        platform::CloseFolder(opened);
        code = platform::kErrorPathNotFound;
      }
      if (from != above->handle_) platform::CloseFolder(from);
      if (code != platform::kSuccess) return code;
      from = opened;
    }
    handle_ = from;
    ++load_.openFolders;
    return platform::kSuccess;
  }

 private:
  platform::FolderHandle handle_;
  const platform::DirectoryEntry* entry_;
  platform::FileIdentity identity_;
  HeldFolder* parent_;
  Load& load_;
};

bool Inside(const std::u16string& path, const std::u16string& root) {
  return path.size() + 1 == root.size() ? root.compare(0, path.size(), path) == 0
                                        : path.compare(0, root.size(), root) == 0;
}

// What the load saw of the file `path` (UTF-8), found with `status`; `linked`
// when a link the load followed leads to it.
SourceState LoadedState(const std::string& path, const platform::FileStatus& status, bool linked, const Load& load) {
  SourceState state;
  state.identity = status.identity;
  state.size = status.size;
  state.lastWriteTime = status.lastWriteTime;
  const std::string& prefix = load.folderPrefix;
  if (!linked && !prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
    state.folderLength = prefix.size();
  }
  return state;
}

bool FailUnreadableFolder(platform::ErrorCode code, const std::u16string& directory, Load& load) {
  load.failure = SystemFailureText(code, "Cannot read the folder " + failure::Quote(Utf8(directory)));
  load.reason = burner::LoadFolderFailure::Unreadable;
  return false;
}

// Fills `folder` with the entries of the directory `directory`, recursively,
// reading them through `opened`, that directory open (closed here); `entry`
// is the directory as `parent` listed it (null for the root) and `identity`
// the directory's. `treePath` is the folder's path in the tree
// ("" for the root), `linked` tells that a link the load followed leads to it.
// False when anything cannot be read or a link leads out of the folder without
// leave; the partly filled folder is then dropped by the caller.
bool ReadInto(burner::IDataFile* folder, const std::u16string& directory, platform::FolderHandle opened,
              const platform::DirectoryEntry* entry, const platform::FileIdentity& identity, HeldFolder* parent,
              const std::string& treePath, bool linked, Load& load) {
  HeldFolder here(opened, entry, identity, parent, load);
  std::vector<platform::DirectoryEntry> listed;
  const platform::ErrorCode listing = platform::ListFolder(here.get(), platform::VerbatimPath(directory), &listed);
  if (listing != platform::kSuccess) return FailUnreadableFolder(listing, directory, load);
  std::vector<Entry> entries;
  entries.reserve(listed.size());
  for (platform::DirectoryEntry& entry : listed) {
    std::string name = Utf8(entry.name);
    // What a killed image writer left is not part of what the folder holds.
    if (IsTemporaryName(name)) continue;
    entries.push_back({std::move(name), std::move(entry)});
  }
  // Byte order of the UTF-8 names: the same on every system and in every locale.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  for (const Entry& named : entries) {
    const platform::DirectoryEntry& entry = named.listed;
    const std::string entryTreePath = treePath + "/" + named.name;
    const platform::ErrorCode held = here.Hold();
    if (held != platform::kSuccess) return FailUnreadableFolder(held, directory, load);
    if (entry.kind == platform::FileKind::SymbolicLink && !load.followLinksOut) {
      std::u16string target;
      if (platform::ResolvedPath(platform::VerbatimPath(entry.path), &target) != platform::kSuccess) {
        load.failure = "The symbolic link " + failure::Quote(Utf8(entry.path)) + " leads to nothing";
        load.reason = burner::LoadFolderFailure::Unreadable;
        return false;
      }
      if (!Inside(target, load.root)) {
        // A root process imaging a folder it was handed must not read any file of the system through it.
        load.failure = "The symbolic link " + failure::Quote(Utf8(entry.path)) + " leads to " +
                       failure::Quote(Utf8(target)) + ", outside the folder";
        load.reason = burner::LoadFolderFailure::LinkOutside;
        return false;
      }
    }
    platform::FileStatus status;
    const platform::ErrorCode queried = platform::QueryEntryFileStatus(here.get(), entry, &status);  // follows links
    const bool link = entry.kind == platform::FileKind::SymbolicLink;
    if (queried != platform::kSuccess) {
      // Followed on request: a link that leads to nothing, or round in a loop.
      load.failure = SystemFailureText(
          queried, (link ? "Cannot follow the symbolic link " : "Cannot read ") + failure::Quote(Utf8(entry.path)));
      load.reason = burner::LoadFolderFailure::Unreadable;
      return false;
    }
    if (status.kind == platform::FileKind::Directory && !load.folders.insert(status.identity).second) continue;
    if (status.kind == platform::FileKind::File && load.leaveOut.count(status.identity) != 0) {
      load.leftOut.push_back(entryTreePath);
      continue;
    }
    const bool entryLinked = linked || entry.kind == platform::FileKind::SymbolicLink;
    const std::string sourcePath = Utf8(entry.path);
    NodeRef node = NodeRef::Adopt(NewDataFile());
    node->SetName(named.name.c_str());
    node->SetSourceKind(burner::kSourceKindFile);
    node->SetSourcePath(sourcePath.c_str());
    node->SetModificationTime(SecondsSince1970(status.lastWriteTime));
    if (status.kind == platform::FileKind::Directory) {
      node->SetFolder(true);
      platform::FolderHandle child = platform::kNoFolder;
      platform::ErrorCode reached = platform::OpenFolderAt(here.get(), entry, &child);
      // What was asked above is what is read: not another folder (or a link) put there since.
      platform::FileStatus opened;
      if (reached == platform::kSuccess &&
          (platform::QueryFolderStatus(child, &opened) != platform::kSuccess || opened.identity != status.identity)) {
        platform::CloseFolder(child);
        reached = platform::kErrorPathNotFound;
      }
      if (reached != platform::kSuccess) return FailUnreadableFolder(reached, entry.path, load);
      if (load.openFolders >= kMostOpenFolders) here.LetGo();
      if (!ReadInto(node.get(), entry.path, child, &entry, status.identity, &here, entryTreePath, entryLinked, load))
        return false;
    } else if (status.kind == platform::FileKind::File) {
      node->SetSize(status.size);
      // The image writer copies this very file, or refuses.
      static_cast<DataFile*>(node.get())->SetLoadedSource(LoadedState(sourcePath, status, entryLinked, load));
    } else {
      // A device, a pipe or a socket has no bytes a disc could hold.
      std::u16string target;
      load.failure = link && platform::ResolvedPath(platform::VerbatimPath(entry.path), &target) == platform::kSuccess
                         ? "The symbolic link " + failure::Quote(Utf8(entry.path)) + " leads to " +
                               failure::Quote(Utf8(target)) + ", which is neither a file nor a folder"
                         : failure::Quote(Utf8(entry.path)) + " is neither a file nor a folder";
      load.reason = burner::LoadFolderFailure::NotFileOrFolder;
      return false;
    }
    if (!AddChild(folder, node.get())) {
      load.failure = "Cannot add " + failure::Quote(entryTreePath) + " to the tree";
      load.reason = burner::LoadFolderFailure::Unreadable;
      return false;
    }
  }
  return true;
}

}  // namespace

// The tree path ("/VIDEO_TS/VTS_01_1.VOB") of the first file below `folder`
// whose bytes lie in the file `destination` (of identity `target`), or "" when
// none does. Renaming the finished image over such a file would destroy the source.
static std::string SourceAt(burner::IDataFile* folder, const platform::FileIdentity& target, const std::string& path,
                            int depth) {
  burner::IDataFileList* children = folder->GetChildren();
  const std::int32_t count = children != nullptr && depth <= 1000 ? children->Count() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    NodeRef child = NodeRef::Adopt(children->GetAt(i));
    if (!child) continue;
    const std::string childPath = path + "/" + (child->GetName() != nullptr ? child->GetName() : "");
    if (child->IsFolder()) {
      std::string found = SourceAt(child.get(), target, childPath, depth + 1);
      if (!found.empty()) return found;
    } else if (child->GetSourceKind() == burner::kSourceKindFile && child->GetSourcePath() != nullptr &&
               *child->GetSourcePath() != '\0') {
      std::u16string source;
      platform::FileStatus status;
      if (DecodeUtf8(child->GetSourcePath(), &source) &&
          platform::QueryFileStatus(platform::VerbatimPath(source), &status) == platform::kSuccess &&
          status.identity == target) {
        return childPath;
      }
    }
  }
  return {};
}

std::string SourceHeldAt(burner::IDataFile* root, const std::string& destination) {
  std::u16string path;
  platform::FileStatus existing;
  if (root == nullptr || !DecodeUtf8(destination, &path) ||
      platform::QueryFileStatus(platform::VerbatimPath(path), &existing) != platform::kSuccess) {
    return {};
  }
  return SourceAt(root, existing.identity, "", 0);
}

burner::IDataFile* ReadFolderTree(const std::string& path, bool followLinksOut,
                                  const std::vector<std::string>& leaveOut, std::vector<std::string>* leftOut,
                                  std::string* why, burner::LoadFolderFailure* reason) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  burner::LoadFolderFailure unused = burner::LoadFolderFailure::None;
  if (reason == nullptr) reason = &unused;
  *reason = burner::LoadFolderFailure::NotAFolder;  // until the folder itself is read
  std::u16string given;
  if (path.empty() || !DecodeUtf8(path, &given)) {
    *why = "The folder's path is empty or not UTF-8";
    *reason = burner::LoadFolderFailure::InvalidArgument;
    return nullptr;
  }
  std::u16string absolute;
  const platform::ErrorCode made = platform::AbsolutePath(platform::VerbatimPath(given), &absolute);
  if (made != platform::kSuccess) {
    *why = SystemFailureText(made, "Cannot read the folder " + failure::Quote(path));
    return nullptr;
  }
  platform::FileStatus status;
  const platform::ErrorCode queried = platform::QueryFileStatus(platform::VerbatimPath(absolute), &status);
  if (queried != platform::kSuccess || status.kind != platform::FileKind::Directory) {
    *why = queried != platform::kSuccess ? SystemFailureText(queried, "Cannot read the folder " + failure::Quote(path))
                                         : failure::Quote(path) + " is not a folder";
    return nullptr;
  }
  Load load;
  load.followLinksOut = followLinksOut;
  if (!followLinksOut) {
    const platform::ErrorCode resolved = platform::ResolvedPath(platform::VerbatimPath(absolute), &load.root);
    if (resolved != platform::kSuccess) {
      *why = SystemFailureText(resolved, "Cannot read the folder " + failure::Quote(path));
      return nullptr;
    }
    if (load.root.empty() || (load.root.back() != u'/' && load.root.back() != u'\\')) {
      load.root +=
          absolute.find(u'\\') != std::u16string::npos && absolute.find(u'/') == std::u16string::npos ? u'\\' : u'/';
    }
  }
  load.folders.insert(status.identity);
  for (const std::string& file : leaveOut) {
    // What the path itself names: a symbolic link there is no output file.
    std::u16string leave;
    platform::EntryStatus entry;
    platform::FileStatus identified;
    if (DecodeUtf8(file, &leave) &&
        platform::QueryEntryStatus(platform::VerbatimPath(leave), &entry) == platform::kSuccess &&
        entry.kind == platform::EntryKind::File &&
        platform::QueryFileStatus(platform::VerbatimPath(leave), &identified) == platform::kSuccess &&
        identified.kind == platform::FileKind::File) {
      load.leaveOut.insert(identified.identity);
    }
  }
  load.folderPrefix = Utf8(absolute);

  // "C:\dvd\" and "/home/dvd/" name the folder "dvd", as their last name does.
  const std::string named = WithoutFinalSeparator(Utf8(absolute));
  NodeRef root = NodeRef::Adopt(NewDataFile());
  root->SetName(LastName(named).c_str());
  root->SetSourceKind(burner::kSourceKindFile);
  root->SetSourcePath(named.c_str());
  root->SetFolder(true);
  root->SetModificationTime(SecondsSince1970(status.lastWriteTime));
  platform::FolderHandle opened = platform::kNoFolder;
  const platform::ErrorCode reached = platform::OpenFolder(platform::VerbatimPath(absolute), &opened);
  if (reached != platform::kSuccess) {
    FailUnreadableFolder(reached, absolute, load);
    *why = load.failure;
    *reason = load.reason;
    return nullptr;
  }
  if (!ReadInto(root.get(), absolute, opened, nullptr, status.identity, nullptr, "", false, load)) {
    *why = load.failure;
    *reason = load.reason;
    return nullptr;
  }
  *reason = burner::LoadFolderFailure::None;
  if (leftOut != nullptr) leftOut->insert(leftOut->end(), load.leftOut.begin(), load.leftOut.end());
  return root.Detach();
}

burner::IDataFile* ReadFileNode(const std::string& path, std::string* why, burner::LoadFolderFailure* reason) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  burner::LoadFolderFailure unused = burner::LoadFolderFailure::None;
  if (reason == nullptr) reason = &unused;
  *reason = burner::LoadFolderFailure::InvalidArgument;
  std::u16string given;
  if (path.empty() || !DecodeUtf8(path, &given)) {
    *why = "The file's path is empty or not UTF-8";
    return nullptr;
  }
  std::u16string absolute;
  platform::ErrorCode made = platform::AbsolutePath(platform::VerbatimPath(given), &absolute);
  platform::FileStatus status;
  if (made == platform::kSuccess) made = platform::QueryFileStatus(platform::VerbatimPath(absolute), &status);
  if (made != platform::kSuccess) {
    *why = SystemFailureText(made, "Cannot read " + failure::Quote(path));
    *reason = burner::LoadFolderFailure::Unreadable;
    return nullptr;
  }
  if (status.kind == platform::FileKind::Directory) {
    *why = failure::Quote(path) + " is a folder, not a file";
    return nullptr;
  }
  if (status.kind != platform::FileKind::File) {
    *why = failure::Quote(path) + " is neither a file nor a folder";
    *reason = burner::LoadFolderFailure::NotFileOrFolder;
    return nullptr;
  }
  const std::string sourcePath = Utf8(absolute);
  NodeRef node = NodeRef::Adopt(NewDataFile());
  node->SetName(LastName(WithoutFinalSeparator(sourcePath)).c_str());
  node->SetSourceKind(burner::kSourceKindFile);
  node->SetSourcePath(sourcePath.c_str());
  node->SetModificationTime(SecondsSince1970(status.lastWriteTime));
  node->SetSize(status.size);
  // No folder was loaded: the writer opens the path as it is and knows the file by its identity.
  Load load;
  static_cast<DataFile*>(node.get())->SetLoadedSource(LoadedState(sourcePath, status, true, load));
  *reason = burner::LoadFolderFailure::None;
  return node.Detach();
}

bool IsTemporaryName(const std::string& name) {
  const std::string suffix = ".part";
  if (name.size() < 1 + suffix.size() + 2 || name[0] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string stem = name.substr(1, name.size() - 1 - suffix.size());
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size()) return false;
  const std::string mark = stem.substr(dot + 1);
  const bool decimal = mark.find_first_not_of("0123456789") == std::string::npos;
  const bool random = mark.size() == 16 && mark.find_first_not_of("0123456789abcdef") == std::string::npos;
  return decimal || random;
}

}  // namespace quarn::datadisc
