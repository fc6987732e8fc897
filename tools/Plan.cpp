#include "tools/Plan.h"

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

}  // namespace

void FlattenTree(IDataFile* root, Plan* plan) {
  std::uint64_t start = 0;
  Visit(root, std::string(), 0, false, &start, plan);
}

}  // namespace videodvd_tool
