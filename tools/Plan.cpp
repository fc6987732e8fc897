#include "tools/Plan.h"

#include <algorithm>
#include <vector>

#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

using quarn::burner::IDataFile;

namespace {

// `starts` are the library's starts of VIDEO_TS's children, in order; `next`
// the position of the next one.
void Visit(IDataFile* node, const std::string& path, int depth, bool inVideoTs,
           const std::vector<quarn::burner::ResultFileStart>& starts, std::size_t* next, Plan* plan) {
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
  if (inVideoTs && *next < starts.size()) {
    item.hasStart = true;
    item.start = starts[(*next)++].start;
  }
  plan->items.push_back(item);
  if (!node->IsFolder()) return;

  const bool childrenInVideoTs = depth == 1 && item.name == "VIDEO_TS";
  quarn::burner::IDataFileList* children = node->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    const quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    Visit(child.get(), path + "/" + child->GetName(), depth + 1, childrenInVideoTs, starts, next, plan);
  }
}

}  // namespace

void FlattenTree(IDataFile* root, quarn::burner::IVideoDVD* dvd, Plan* plan) {
  // The starts are the library's, counted as a writer lays the tree out.
  std::uint32_t count = 0;
  std::vector<quarn::burner::ResultFileStart> starts;
  if (quarn::burner::GetResultFileStarts(dvd, nullptr, 0, &count) && count > 0) {
    starts.resize(count);
    quarn::burner::GetResultFileStarts(dvd, starts.data(), count, &count);
    starts.resize(std::min<std::size_t>(count, starts.size()));
  }
  std::size_t next = 0;
  Visit(root, std::string(), 0, false, starts, &next, plan);
  // The plan is held while the image is written: without the room its growth left.
  plan->items.shrink_to_fit();
}

}  // namespace videodvd_tool
