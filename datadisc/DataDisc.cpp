#include "datadisc/DataDisc.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "datadisc/ImageWriter.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace fs = std::filesystem;

namespace quarn::datadisc {

// The public codes are the writer's own, passed through unchanged.
static_assert(burner::kImageErrorFileNotFound == kImageErrorFileNotFound);
static_assert(burner::kImageErrorSourceChanged == kImageErrorSourceChanged);
static_assert(burner::kImageErrorWriteFault == kImageErrorWriteFault);
static_assert(burner::kImageErrorReadFault == kImageErrorReadFault);
static_assert(burner::kImageErrorInvalidParameter == kImageErrorInvalidParameter);
static_assert(burner::kImageErrorInvalidName == kImageErrorInvalidName);
static_assert(burner::kImageErrorFileTooLarge == kImageErrorFileTooLarge);
static_assert(burner::kImageErrorCancelled == kImageErrorCancelled);
static_assert(burner::kDataDiscModeDvdVideo == kImageModeDvdVideo);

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

// The tree path ("/VIDEO_TS/VTS_01_1.VOB") of the first file below `folder`
// whose bytes lie in the existing file `destination`, or "" when none does.
// Renaming the finished image over such a file would destroy the source.
std::string SourceAt(burner::IDataFile* folder, const fs::path& destination, const std::string& path, int depth) {
  burner::IDataFileList* children = folder->GetChildren();
  const std::int32_t count = children != nullptr && depth <= 1000 ? children->Count() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    NodeRef child = NodeRef::Adopt(children->GetAt(i));
    if (!child) continue;
    const std::string childPath = path + "/" + (child->GetName() != nullptr ? child->GetName() : "");
    if (child->IsFolder()) {
      std::string found = SourceAt(child.get(), destination, childPath, depth + 1);
      if (!found.empty()) return found;
    } else if (child->GetSourceKind() == burner::kSourceKindFile && child->GetSourcePath() != nullptr &&
               *child->GetSourcePath() != '\0') {
      std::error_code error;
      if (fs::equivalent(destination, fs::u8path(child->GetSourcePath()), error) && !error) return childPath;
    }
  }
  return {};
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

bool DataDisc::Outcome(bool ok, std::uint32_t error, std::string text) {
  imageError_ = ok ? 0 : error;
  imageErrorText_ = ok ? std::string() : std::move(text);
  return ok;
}

bool DataDisc::GetImageSize(std::uint64_t* bytes) {
  if (bytes == nullptr) return Outcome(false, kImageErrorInvalidParameter, "No place for the image size was given");
  if (root_ == nullptr) return Outcome(false, kImageErrorInvalidParameter, "There is no tree to write");
  if (mode_ != burner::kDataDiscModeDvdVideo) {
    return Outcome(false, kImageErrorInvalidParameter, "No image mode was selected (SetMode)");
  }
  ImageOptions image;
  image.volumeLabel = volumeLabel_;
  image.mode = mode_;
  ImageResult result;
  if (!PlanDiscImage(root_, image, &result)) return Outcome(false, result.error, std::move(result.message));
  *bytes = result.imageBytes;
  return Outcome(true, 0, {});
}

bool DataDisc::WriteImage(const char* utf8Path, const burner::ImageWriteOptions* options) {
  if (utf8Path == nullptr || *utf8Path == '\0') {
    return Outcome(false, kImageErrorInvalidParameter, "No destination for the image was given");
  }
  if (root_ == nullptr) return Outcome(false, kImageErrorInvalidParameter, "There is no tree to write");
  if (mode_ != burner::kDataDiscModeDvdVideo) {
    return Outcome(false, kImageErrorInvalidParameter, "No image mode was selected (SetMode)");
  }
  std::error_code error;
  const fs::path destination = fs::u8path(utf8Path);
  if (fs::exists(destination, error) && !error) {
    const std::string source = SourceAt(root_, destination, "", 0);
    if (!source.empty()) {
      return Outcome(false, kImageErrorInvalidParameter,
                     "The destination \"" + std::string(utf8Path) + "\" holds the bytes of \"" + source +
                         "\"; writing the image there would destroy them");
    }
  }
  ImageOptions image;
  image.destination = utf8Path;
  image.volumeLabel = volumeLabel_;
  image.mode = mode_;
  if (options != nullptr) {
    image.timestamp = options->timestamp;
    image.progress = options->progress;
    image.progressContext = options->progressContext;
  }
  ImageResult result;
  const bool ok = WriteDiscImage(root_, image, &result);
  return Outcome(ok, result.error, std::move(result.message));
}

}  // namespace quarn::datadisc

namespace quarn::burner {

IDataDisc* Library::CreateDataDisc() {
  auto* disc = new datadisc::DataDisc();
  disc->AddRef();
  return disc;
}

}  // namespace quarn::burner
