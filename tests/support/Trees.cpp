#include "support/Trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "quarn/burner/Library.h"

using quarn::burner::IDataFile;
using quarn::burner::IDataStream;
using quarn::burner::Library;

namespace testsupport {
namespace {
std::atomic<int> liveStreams{0};
}

quarn::Ref<MemoryStream> MemoryStream::Make(std::string bytes) {
  return quarn::Ref<MemoryStream>::Share(new MemoryStream(std::move(bytes)));
}

MemoryStream::MemoryStream(std::string bytes) : bytes_(std::move(bytes)) { ++liveStreams; }
MemoryStream::~MemoryStream() { --liveStreams; }

int MemoryStream::LiveCount() { return liveStreams.load(); }

void MemoryStream::Release() {
  if (DecrementRef() == 0) delete this;
}

bool MemoryStream::Open(void* context) {
  lastContext_ = context;
  if (failOpen_) return false;
  ++openCount_;
  open_ = true;
  position_ = 0;
  return true;
}

std::int32_t MemoryStream::Read(void* buffer, std::int32_t count, void* context) {
  lastContext_ = context;
  if (failReads_ || !open_ || count < 0) return -1;
  const auto size = static_cast<std::int64_t>(bytes_.size());
  const std::int64_t n = std::min<std::int64_t>(count, size - position_);
  if (n <= 0) return 0;
  std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<std::int32_t>(n);
}

void MemoryStream::Close(void* context) {
  lastContext_ = context;
  ++closeCount_;
  open_ = false;
}

std::int64_t MemoryStream::GetSize(void* context) {
  lastContext_ = context;
  return static_cast<std::int64_t>(bytes_.size());
}

bool MemoryStream::Seek(std::int64_t position, void* context) {
  lastContext_ = context;
  if (position < 0 || position > static_cast<std::int64_t>(bytes_.size())) return false;
  position_ = position;
  return true;
}

NodeRef MakeFolder(const std::string& name) {
  NodeRef node = NodeRef::Adopt(Library::CreateDataFile());
  node->SetName(name.c_str());
  node->SetFolder(true);
  return node;
}

NodeRef MakeDiskFile(const std::string& name, const std::string& sourcePath) {
  NodeRef node = NodeRef::Adopt(Library::CreateDataFile());
  node->SetName(name.c_str());
  node->SetSourceKind(quarn::burner::kSourceKindFile);
  node->SetSourcePath(sourcePath.c_str());
  return node;
}

NodeRef MakeStreamFile(const std::string& name, IDataStream* stream, void* context) {
  NodeRef node = NodeRef::Adopt(Library::CreateDataFile());
  node->SetName(name.c_str());
  node->SetSourceKind(quarn::burner::kSourceKindStream);
  node->SetStream(stream, context);
  return node;
}

NodeRef MakeStreamFile(const std::string& name, std::string bytes, void* context) {
  quarn::Ref<MemoryStream> stream = MemoryStream::Make(std::move(bytes));
  return MakeStreamFile(name, stream.get(), context);
}

void AddChild(IDataFile* folder, IDataFile* child) {
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->GetChildren()->Add(child)) << "Add refused " << (child ? child->GetName() : "null");
}

NodeRef Find(IDataFile* folder, const std::string& path) { return NodeRef::Adopt(folder->FindByPath(path.c_str(), 0)); }

NodeRef MakeStreamTree(const std::vector<std::pair<std::string, std::string>>& files) {
  NodeRef root = MakeFolder("root");
  for (const auto& [path, bytes] : files) {
    IDataFile* folder = root.get();
    NodeRef hold;  // keeps the current folder's look-up reference
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
      const std::string name = path.substr(start, slash - start);
      NodeRef next = Find(folder, "/" + name);
      if (!next) {
        next = MakeFolder(name);
        AddChild(folder, next.get());
      }
      hold = next;
      folder = hold.get();
      start = slash + 1;
    }
    NodeRef file = MakeStreamFile(path.substr(start), bytes);
    AddChild(folder, file.get());
  }
  return root;
}

std::vector<std::string> ChildNames(IDataFile* folder) {
  std::vector<std::string> names;
  quarn::burner::IDataFileList* list = folder->GetChildren();
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    NodeRef child = NodeRef::Adopt(list->GetAt(i));
    if (!child) {
      names.emplace_back("<null>");
    } else if (child->GetSourceKind() == quarn::burner::kSourceKindFiller) {
      names.push_back("<filler " + std::to_string(child->GetSize() / 2048) + ">");
    } else {
      names.emplace_back(child->GetName());
    }
  }
  return names;
}

std::string DescribeTree(IDataFile* node) {
  if (node == nullptr) return "<null>";
  if (node->GetSourceKind() == quarn::burner::kSourceKindFiller) {
    return "<filler " + std::to_string(node->GetSize() / 2048) + ">";
  }
  std::string text = node->GetName();
  if (!node->IsFolder()) return text;
  text += "[";
  quarn::burner::IDataFileList* list = node->GetChildren();
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    NodeRef child = NodeRef::Adopt(list->GetAt(i));
    if (i > 0) text += " ";
    text += DescribeTree(child.get());
  }
  return text + "]";
}

}  // namespace testsupport
