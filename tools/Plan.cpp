#include "tools/Plan.h"

#include <vector>

#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

using quarn::burner::IDataFile;

namespace {

void Visit(IDataFile* node, const std::string& path, int depth, bool inVideoTs, std::int64_t* folderStart, Plan* plan) {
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
    *folderStart += static_cast<std::int64_t>(item.sectors);
  }
  plan->items.push_back(item);
  if (!node->IsFolder()) return;

  const bool childrenInVideoTs = depth == 1 && item.name == "VIDEO_TS";
  std::int64_t start = 0;
  quarn::burner::IDataFileList* children = node->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    const quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    Visit(child.get(), path + "/" + child->GetName(), depth + 1, childrenInVideoTs, &start, plan);
  }
}

}  // namespace

void FlattenTree(IDataFile* root, Plan* plan) {
  std::int64_t start = 0;
  const std::size_t first = plan->items.size();
  Visit(root, std::string(), 0, false, &start, plan);
  // The information files count sectors from VIDEO_TS.IFO's first sector, so
  // the plan does too, whatever stray file lies before it in VIDEO_TS.
  std::int64_t origin = 0;
  for (std::size_t i = first; i < plan->items.size(); ++i) {
    const PlanItem& item = plan->items[i];
    if (item.hasStart && item.kind == ItemKind::File && item.name == "VIDEO_TS.IFO") {
      origin = item.start;
      break;
    }
  }
  for (std::size_t i = first; i < plan->items.size(); ++i)
    if (plan->items[i].hasStart) plan->items[i].start -= origin;
}

}  // namespace videodvd_tool
