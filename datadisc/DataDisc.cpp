#include "datadisc/DataDisc.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace fs = std::filesystem;

namespace quarn::datadisc {
namespace {

using NodeRef = quarn::Ref<burner::IDataFile>;

struct Entry {
  std::string name;  // UTF-8
  fs::path path;
};

// Fills `folder` with the entries of the directory `directory`, recursively.
// `ancestors` holds the directories being read, outermost first: a link back to
// one of them would repeat the tree forever, so it is left out. False when
// anything cannot be read; the partly filled folder is then dropped by the caller.
bool ReadInto(burner::IDataFile* folder, const fs::path& directory, std::vector<fs::path>& ancestors) {
  std::error_code error;
  std::vector<Entry> entries;
  fs::directory_iterator it(directory, error);
  if (error) return false;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    entries.push_back({it->path().filename().u8string(), it->path()});
  }
  if (error) return false;
  // Byte order of the UTF-8 names: the same on every system and in every locale.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  for (const Entry& entry : entries) {
    const fs::file_status status = fs::status(entry.path, error);  // follows links
    if (error) return false;
    NodeRef node = NodeRef::Adopt(burner::Library::CreateDataFile());
    node->SetName(entry.name.c_str());
    node->SetSourceKind(burner::kSourceKindFile);
    node->SetSourcePath(entry.path.u8string().c_str());
    if (fs::is_directory(status)) {
      bool cycle = false;
      for (const fs::path& ancestor : ancestors) {
        cycle = fs::equivalent(entry.path, ancestor, error);
        if (error) return false;
        if (cycle) break;
      }
      if (cycle) continue;
      node->SetFolder(true);
      ancestors.push_back(entry.path);
      const bool read = ReadInto(node.get(), entry.path, ancestors);
      ancestors.pop_back();
      if (!read) return false;
    } else if (fs::is_regular_file(status)) {
      const std::uintmax_t size = fs::file_size(entry.path, error);
      if (error) return false;
      node->SetSize(static_cast<std::int64_t>(size));
    } else {
      // A device, a pipe or a socket has no bytes a disc could hold.
      return false;
    }
    if (!folder->GetChildren()->Add(node.get())) return false;
  }
  return true;
}

}  // namespace

burner::IDataFile* ReadFolderTree(const std::string& path) {
  std::error_code error;
  if (path.empty()) return nullptr;
  const fs::path absolute = fs::absolute(fs::u8path(path), error).lexically_normal();
  if (error || !fs::is_directory(absolute, error) || error) return nullptr;

  // "C:\dvd\" and "/home/dvd/" name the folder "dvd", as their last name does.
  fs::path named = absolute;
  if (!named.has_filename() && named.has_parent_path() && named != named.root_path()) named = named.parent_path();
  NodeRef root = NodeRef::Adopt(burner::Library::CreateDataFile());
  root->SetName(named.filename().u8string().c_str());
  root->SetSourceKind(burner::kSourceKindFile);
  root->SetSourcePath(named.u8string().c_str());
  root->SetFolder(true);
  std::vector<fs::path> ancestors{absolute};
  if (!ReadInto(root.get(), absolute, ancestors)) return nullptr;
  return root.Detach();
}

DataDisc::~DataDisc() {
  if (root_ != nullptr) root_->Release();
}

void DataDisc::Release() {
  if (DecrementRef() == 0) delete this;
}

bool DataDisc::LoadFolder(const char* path, std::int32_t flags) {
  if (path == nullptr || flags != 0) return false;
  burner::IDataFile* root = ReadFolderTree(path);
  if (root == nullptr) return false;
  if (root_ != nullptr) root_->Release();
  root_ = root;
  return true;
}

bool DataDisc::SetMode(std::int32_t mode) {
  if (mode != burner::kDataDiscModeDvdVideo) return false;
  mode_ = mode;
  return true;
}

bool DataDisc::GetRoot(burner::IDataFile** root) {
  if (root == nullptr) return false;
  *root = root_;
  if (root_ == nullptr) return false;
  root_->AddRef();
  return true;
}

bool DataDisc::SetRoot(burner::IDataFile* root) {
  if (root != nullptr && !root->IsFolder()) return false;
  if (root != nullptr) root->AddRef();
  if (root_ != nullptr) root_->Release();
  root_ = root;
  return true;
}

}  // namespace quarn::datadisc

namespace quarn::burner {

IDataDisc* Library::CreateDataDisc() {
  auto* disc = new datadisc::DataDisc();
  disc->AddRef();
  return disc;
}

}  // namespace quarn::burner
