#include "datadisc/tree/DataFile.h"

#include <atomic>
#include <cstring>
#include <functional>

#include "datadisc/tree/Text.h"
#include "platform/Platform.h"

namespace quarn::datadisc {
namespace {

std::atomic<std::int64_t> liveNodes{0};
// New names given to nodes that a list of this library holds: an index made at
// another count may name a child by what it was called before.
std::atomic<std::uint64_t> renames{0};

std::size_t HashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

// True when `target` is `node` or lies anywhere below it. Adding `node` to
// `target`'s list would then close a cycle, which would keep the nodes alive
// forever and make every walk of the tree endless.
bool Reaches(burner::IDataFile* node, burner::IDataFile* target) {
  if (node == target) return true;
  burner::IDataFileList* list = node->GetChildren();
  if (list == nullptr) return false;
  for (std::int32_t i = 0, count = list->Count(); i < count; ++i) {
    burner::IDataFile* child = list->GetAt(i);
    if (child == nullptr) continue;
    const bool found = Reaches(child, target);
    child->Release();
    if (found) return true;
  }
  return false;
}

}  // namespace

std::int64_t LiveNodeCount() { return liveNodes.load(); }

// ---------------------------------------------------------------------------
// DataFileList

DataFileList::~DataFileList() {
  for (burner::IDataFile* child : entries_) {
    if (auto* ours = dynamic_cast<DataFile*>(child)) --ours->listed_;
    child->Release();
  }
}

bool DataFileList::Add(burner::IDataFile* node) {
  if (node == nullptr || Reaches(node, owner_)) return false;
  Append(node);
  return true;
}

void DataFileList::Append(burner::IDataFile* node) {
  // The vector grows by doubling; a failed growth throws before any reference is taken.
  entries_.push_back(node);
  node->AddRef();
  if (auto* ours = dynamic_cast<DataFile*>(node)) {
    ++ours->listed_;
  } else {
    ++foreign_;
  }
  if (!index_) return;
  if (foreign_ > 0) {
    index_.reset();
  } else if (2 * entries_.size() > index_->slots.size()) {
    index_.reset();  // made again, twice as large, by the next look-up
  } else {
    IndexAt(entries_.size() - 1);
  }
}

burner::IDataFile* DataFileList::GetAt(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  burner::IDataFile* child = entries_[static_cast<std::size_t>(index)];
  child->AddRef();
  return child;
}

std::int32_t DataFileList::Count() { return static_cast<std::int32_t>(entries_.size()); }

bool DataFileList::RemoveAt(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
  burner::IDataFile* child = entries_[static_cast<std::size_t>(index)];
  entries_.erase(entries_.begin() + index);
  if (auto* ours = dynamic_cast<DataFile*>(child)) {
    --ours->listed_;
  } else {
    --foreign_;
  }
  // The later children moved up one place, and a later child of the same name may now come first.
  index_.reset();
  child->Release();
  return true;
}

burner::IDataFile* DataFileList::Find(std::string_view name) {
  if (foreign_ > 0 || entries_.size() < kIndexedFrom) {
    for (burner::IDataFile* child : entries_) {
      const char* childName = child->GetName();
      if (childName != nullptr && name == childName) return child;
    }
    return nullptr;
  }
  if (!index_ || index_->names != renames.load()) BuildIndex();
  const std::vector<std::int32_t>& slots = index_->slots;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t slot = HashOf(name) & mask;; slot = (slot + 1) & mask) {
    const std::int32_t position = slots[slot];
    if (position < 0) return nullptr;
    burner::IDataFile* child = entries_[static_cast<std::size_t>(position)];
    if (static_cast<DataFile*>(child)->name() == name) return child;
  }
}

void DataFileList::BuildIndex() {
  std::size_t size = 32;
  while (size < 2 * entries_.size()) size *= 2;
  if (!index_) index_ = std::make_unique<NameIndex>();
  index_->slots.assign(size, -1);
  index_->names = renames.load();
  for (std::size_t position = 0; position < entries_.size(); ++position) IndexAt(position);
}

void DataFileList::IndexAt(std::size_t position) {
  const std::string& name = static_cast<DataFile*>(entries_[position])->name();
  std::vector<std::int32_t>& slots = index_->slots;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t slot = HashOf(name) & mask;; slot = (slot + 1) & mask) {
    const std::int32_t held = slots[slot];
    if (held < 0) {
      slots[slot] = static_cast<std::int32_t>(position);
      return;
    }
    // The first child of a name wins; positions come in order.
    if (static_cast<DataFile*>(entries_[static_cast<std::size_t>(held)])->name() == name) return;
  }
}

// ---------------------------------------------------------------------------
// DataFile

DataFile::DataFile() : children_(this) { ++liveNodes; }

DataFile::~DataFile() {
  if (stream_ != nullptr) stream_->Release();
  --liveNodes;
}

void DataFile::Release() {
  if (DecrementRef() == 0) delete this;
}

void DataFile::SetName(const char* utf8Name) {
  const char* name = utf8Name != nullptr ? utf8Name : "";
  if (name_ == name) return;
  name_ = name;
  if (listed_ > 0) ++renames;
}

void DataFile::SetSourcePath(const char* utf8Path) {
  const char* path = utf8Path != nullptr ? utf8Path : "";
  if (sourcePath_ == path) return;
  sourcePath_ = path;
  loaded_ = false;
  recordedBytes_.reset();
}

void DataFile::SetSize(std::int64_t bytes) {
  size_ = bytes < 0 ? 0 : bytes;
  sizeSet_ = true;
}

void DataFile::SetStream(burner::IDataStream* stream, void* context) {
  if (stream != nullptr) stream->AddRef();
  if (stream_ != nullptr) stream_->Release();
  stream_ = stream;
  streamContext_ = context;
}

std::int64_t DataFile::GetSize() {
  if (folder_) return 0;
  switch (sourceKind_) {
    case burner::kSourceKindFile: {
      if (sizeSet_) return size_;
      std::u16string path;
      platform::FileStatus status;
      if (!DecodeUtf8(sourcePath_, &path) ||
          platform::QueryFileStatus(platform::VerbatimPath(path), &status) != platform::kSuccess ||
          status.kind != platform::FileKind::File) {
        return -1;
      }
      return status.size;
    }
    case burner::kSourceKindStream:
      return stream_ != nullptr ? stream_->GetSize(streamContext_) : -1;
    default:
      return size_;
  }
}

burner::IDataFile* DataFile::CloneNode(std::int32_t flags) {
  if (flags != 0) return nullptr;
  auto* copy = new DataFile();
  copy->AddRef();
  copy->sourceKind_ = sourceKind_;
  copy->folder_ = folder_;
  copy->name_ = name_;
  copy->sourcePath_ = sourcePath_;
  copy->SetStream(stream_, streamContext_);
  copy->size_ = size_;
  copy->sizeSet_ = sizeSet_;
  copy->modified_ = modified_;
  copy->loaded_ = loaded_;
  copy->loadedSource_ = loadedSource_;
  copy->recordedBytes_ = recordedBytes_;
  return copy;
}

burner::IDataFile* DataFile::FindByPath(const char* path, std::int32_t flags) {
  if (path == nullptr || flags != 0 || path[0] != '/') return nullptr;
  burner::IDataFile* current = this;
  current->AddRef();
  const char* name = path + 1;
  while (true) {
    const char* end = std::strchr(name, '/');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - name) : std::strlen(name);
    burner::IDataFile* found = nullptr;
    // The children of a file are not part of the tree.
    if (length > 0 && current->IsFolder()) {
      if (auto* ours = dynamic_cast<DataFile*>(current)) {
        found = ours->children_.Find(std::string_view(name, length));
        if (found != nullptr) found->AddRef();
      } else {
        burner::IDataFileList* list = current->GetChildren();
        const std::int32_t count = list != nullptr ? list->Count() : 0;
        for (std::int32_t i = 0; i < count && found == nullptr; ++i) {
          burner::IDataFile* child = list->GetAt(i);
          if (child == nullptr) continue;
          const char* childName = child->GetName();
          if (childName != nullptr && std::strlen(childName) == length && std::memcmp(childName, name, length) == 0) {
            found = child;
          } else {
            child->Release();
          }
        }
      }
    }
    current->Release();
    if (found == nullptr) return nullptr;
    if (end == nullptr) return found;
    current = found;
    name = end + 1;
  }
}

burner::IDataFile* NewDataFile() {
  auto* node = new DataFile();
  node->AddRef();
  return node;
}

bool AddChild(burner::IDataFile* folder, burner::IDataFile* fresh) {
  if (auto* ours = dynamic_cast<DataFile*>(folder)) {
    ours->children().Append(fresh);
    return true;
  }
  return folder->GetChildren()->Add(fresh);
}

}  // namespace quarn::datadisc

namespace quarn::burner {

bool RecordSourceBytes(IDataFile* node, const void* bytes, std::int64_t count) {
  auto* ours = dynamic_cast<datadisc::DataFile*>(node);
  if (ours == nullptr || ours->IsFolder() || ours->GetSourceKind() != kSourceKindFile || count < 0 ||
      (bytes == nullptr && count > 0)) {
    return false;
  }
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  ours->SetRecordedBytes(std::make_shared<const std::vector<std::uint8_t>>(first, first + count));
  return true;
}

const void* GetRecordedSourceBytes(IDataFile* node, std::int64_t* count) {
  if (count != nullptr) *count = 0;
  auto* ours = dynamic_cast<datadisc::DataFile*>(node);
  if (ours == nullptr || !ours->recordedBytes()) return nullptr;
  if (count != nullptr) *count = static_cast<std::int64_t>(ours->recordedBytes()->size());
  // A pointer that stays valid for an empty recording too, which is not none.
  static const std::uint8_t kNothing = 0;
  return ours->recordedBytes()->empty() ? &kNothing : ours->recordedBytes()->data();
}

}  // namespace quarn::burner
