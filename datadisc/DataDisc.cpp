#include "datadisc/DataDisc.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "datadisc/ImageFailure.h"
#include "datadisc/ImageText.h"
#include "datadisc/ImageWriter.h"
#include "platform/Platform.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::datadisc {

namespace {

using NodeRef = quarn::Ref<burner::IDataFile>;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// "/home/dvd/" => "/home/dvd", "C:\dvd\" => "C:\dvd"; a root ("/", "C:\") stays.
std::string WithoutFinalSeparator(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == ':')) path.pop_back();
  return path;
}

// "/home/dvd" => "dvd", "C:\dvd" => "dvd"; "/" and "C:\" => "".
std::string LastName(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  std::size_t start = separator == std::string::npos ? 0 : separator + 1;
  if (separator == std::string::npos && path.size() >= 2 && path[1] == ':') start = 2;
  return path.substr(start);
}

std::string Utf8(const std::u16string& text) { return EncodeUtf8(text); }

struct Entry {
  std::string name;  // UTF-8
  std::u16string path;
};

// Fills `folder` with the entries of the directory `directory`, recursively.
// `ancestors` holds the identities of the directories being read, outermost
// first: a link back to one of them would repeat the tree forever, so it is
// left out. False when anything cannot be read; the partly filled folder is
// then dropped by the caller.
bool ReadInto(burner::IDataFile* folder, const std::u16string& directory,
              std::vector<platform::FileIdentity>& ancestors) {
  std::vector<platform::DirectoryEntry> listed;
  if (platform::ListDirectory(directory, &listed) != platform::kSuccess) return false;
  std::vector<Entry> entries;
  entries.reserve(listed.size());
  for (const platform::DirectoryEntry& entry : listed) entries.push_back({Utf8(entry.name), entry.path});
  // Byte order of the UTF-8 names: the same on every system and in every locale.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  for (const Entry& entry : entries) {
    platform::FileStatus status;
    if (platform::QueryFileStatus(entry.path, &status) != platform::kSuccess) return false;  // follows links
    NodeRef node = NodeRef::Adopt(burner::Library::CreateDataFile());
    node->SetName(entry.name.c_str());
    node->SetSourceKind(burner::kSourceKindFile);
    node->SetSourcePath(Utf8(entry.path).c_str());
    if (status.kind == platform::FileKind::Directory) {
      if (std::find(ancestors.begin(), ancestors.end(), status.identity) != ancestors.end()) continue;
      node->SetFolder(true);
      ancestors.push_back(status.identity);
      const bool read = ReadInto(node.get(), entry.path, ancestors);
      ancestors.pop_back();
      if (!read) return false;
    } else if (status.kind == platform::FileKind::File) {
      node->SetSize(status.size);
    } else {
      // A device, a pipe or a socket has no bytes a disc could hold.
      return false;
    }
    if (!folder->GetChildren()->Add(node.get())) return false;
  }
  return true;
}

// The tree path ("/VIDEO_TS/VTS_01_1.VOB") of the first file below `folder`
// whose bytes lie in the file `destination` (of identity `target`), or "" when
// none does. Renaming the finished image over such a file would destroy the source.
std::string SourceAt(burner::IDataFile* folder, const platform::FileIdentity& target, const std::string& path,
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
          platform::QueryFileStatus(source, &status) == platform::kSuccess && status.identity == target) {
        return childPath;
      }
    }
  }
  return {};
}

}  // namespace

burner::IDataFile* ReadFolderTree(const std::string& path) {
  std::u16string given;
  if (path.empty() || !DecodeUtf8(path, &given)) return nullptr;
  std::u16string absolute;
  if (platform::AbsolutePath(given, &absolute) != platform::kSuccess) return nullptr;
  platform::FileStatus status;
  if (platform::QueryFileStatus(absolute, &status) != platform::kSuccess ||
      status.kind != platform::FileKind::Directory) {
    return nullptr;
  }

  // "C:\dvd\" and "/home/dvd/" name the folder "dvd", as their last name does.
  const std::string named = WithoutFinalSeparator(Utf8(absolute));
  NodeRef root = NodeRef::Adopt(burner::Library::CreateDataFile());
  root->SetName(LastName(named).c_str());
  root->SetSourceKind(burner::kSourceKindFile);
  root->SetSourcePath(named.c_str());
  root->SetFolder(true);
  std::vector<platform::FileIdentity> ancestors{status.identity};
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

bool DataDisc::Outcome(bool ok, ImageFailure failure) {
  imageError_ = ok ? 0 : failure.code;
  imageErrorText_ = ok ? std::string() : std::move(failure.message);
  return ok;
}

bool DataDisc::GetImageSize(std::uint64_t* bytes) {
  if (bytes == nullptr) return Outcome(false, failure::NoPlaceForSize());
  if (root_ == nullptr) return Outcome(false, failure::NoTree());
  if (mode_ != burner::kDataDiscModeDvdVideo) return Outcome(false, failure::NoMode());
  ImageOptions image;
  image.volumeLabel = volumeLabel_;
  image.mode = mode_;
  ImageResult result;
  if (!PlanDiscImage(root_, image, &result)) return Outcome(false, {result.error, std::move(result.message)});
  *bytes = result.imageBytes;
  return Outcome(true, {});
}

bool DataDisc::WriteImage(const char* utf8Path, const burner::ImageWriteOptions* options) {
  if (utf8Path == nullptr || *utf8Path == '\0') return Outcome(false, failure::NoDestinationGiven());
  if (root_ == nullptr) return Outcome(false, failure::NoTree());
  if (mode_ != burner::kDataDiscModeDvdVideo) return Outcome(false, failure::NoMode());
  std::u16string destination;
  platform::FileStatus existing;
  if (DecodeUtf8(utf8Path, &destination) && platform::QueryFileStatus(destination, &existing) == platform::kSuccess) {
    const std::string source = SourceAt(root_, existing.identity, "", 0);
    if (!source.empty()) return Outcome(false, failure::DestinationIsSource(utf8Path, source));
  }
  ImageOptions image;
  if (options != nullptr) static_cast<burner::ImageWriteOptions&>(image) = *options;
  image.destination = utf8Path;
  image.volumeLabel = volumeLabel_;
  image.mode = mode_;
  ImageResult result;
  const bool ok = WriteDiscImage(root_, image, &result);
  return Outcome(ok, {result.error, std::move(result.message)});
}

}  // namespace quarn::datadisc

namespace quarn::burner {

IDataDisc* Library::CreateDataDisc() {
  auto* disc = new datadisc::DataDisc();
  disc->AddRef();
  return disc;
}

}  // namespace quarn::burner
