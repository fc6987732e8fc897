#include "tools/Plan.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace videodvd_tool {

using quarn::burner::IDataFile;

namespace {

// Holds one reference and gives it back.
class NodeRef {
 public:
  explicit NodeRef(IDataFile* node = nullptr) : node_(node) {}
  ~NodeRef() {
    if (node_) node_->Release();
  }
  NodeRef(const NodeRef&) = delete;
  NodeRef& operator=(const NodeRef&) = delete;
  IDataFile* get() const { return node_; }

 private:
  IDataFile* node_;
};

void Visit(IDataFile* node, const std::string& path, int depth, bool inVideoTs, std::uint64_t* folderStart,
           Plan* plan) {
  PlanItem item;
  item.depth = depth;
  const bool filler = node->GetSourceKind() == quarn::burner::kSourceKindFiller && !node->IsFolder();
  item.kind = node->IsFolder() ? ItemKind::Folder : filler ? ItemKind::Filler : ItemKind::File;
  if (!filler) {
    item.path = path.empty() ? "/" : path;
    item.name = node->GetName();
  }
  if (item.kind != ItemKind::Folder) {
    const std::int64_t size = node->GetSize();
    item.bytes = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    item.sectors = WholeSectors(item.bytes);
  }
  if (inVideoTs) {
    item.hasStart = true;
    item.start = *folderStart;
    *folderStart += item.sectors;
  }
  plan->items.push_back(item);
  if (!node->IsFolder()) return;

  const bool childrenInVideoTs = depth == 1 && item.name == "VIDEO_TS";
  std::uint64_t start = 0;
  quarn::burner::IDataFileList* children = node->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    NodeRef child(children->GetAt(i));
    if (!child.get()) continue;
    Visit(child.get(), path + "/" + child.get()->GetName(), depth + 1, childrenInVideoTs, &start, plan);
  }
}

bool ReadNode(IDataFile* node, std::uint64_t offset, std::size_t count, std::string* out) {
  out->assign(count, '\0');
  if (node->GetSourceKind() == quarn::burner::kSourceKindFile) {
    std::ifstream in(std::filesystem::u8path(node->GetSourcePath()), std::ios::binary);
    if (!in.seekg(static_cast<std::streamoff>(offset))) return false;
    in.read(&(*out)[0], static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
  }
  if (node->GetSourceKind() != quarn::burner::kSourceKindStream || node->GetStream() == nullptr) return false;
  quarn::burner::IDataStream* stream = node->GetStream();
  void* context = node->GetStreamContext();
  if (!stream->Open(context)) return false;
  bool ok = stream->Seek(static_cast<std::int64_t>(offset), context);
  std::size_t done = 0;
  while (ok && done < count) {
    const std::int32_t n = stream->Read(&(*out)[done], static_cast<std::int32_t>(count - done), context);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  stream->Close(context);
  return ok && done == count;
}

}  // namespace

void FlattenTree(IDataFile* root, Plan* plan) {
  std::uint64_t start = 0;
  Visit(root, std::string(), 0, false, &start, plan);
}

FileReader NodeFileReader(IDataFile* root) {
  return [root](const std::string& name, std::uint64_t offset, std::size_t count, std::string* out) {
    NodeRef node(root->FindByPath(("/VIDEO_TS/" + name).c_str(), 0));
    return node.get() != nullptr && !node.get()->IsFolder() && ReadNode(node.get(), offset, count, out);
  };
}

}  // namespace videodvd_tool
