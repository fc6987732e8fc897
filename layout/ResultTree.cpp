// Filler sectors and the result tree: the copied tree whose folders list their
// children in disc order, each file that needs empty sectors after it followed
// by a filler node of exactly that many sectors.
#include <unordered_map>
#include <vector>

#include "layout/VideoDVD.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/Sector.h"

using quarn::burner::IDataFile;

void VideoDVD::SetFiller(IDataFile* file, std::int32_t sectors) {
  if (sectors < 0) sectors = 0;
  // The record is found by its node, not by the node's source path: nodes on the
  // same file, and stream-backed nodes (whose paths are all empty), would
  // otherwise take each other's fillers, and a file would not start where the
  // information files say.
  const auto found = recordOf_.find(file);
  if (found != recordOf_.end()) records_[found->second].fillerSectors = sectors;
}

bool VideoDVD::HasFiller() const {
  for (const FileRecord& record : records_) {
    if (record.fillerSectors > 0) return true;
  }
  return false;
}

void VideoDVD::ClearChildren() {
  for (FileRecord& record : records_) {
    quarn::burner::IDataFileList* children = record.node->GetChildren();
    // From the end: removing the first of k children moves the other k - 1.
    while (children->Count() > 0) children->RemoveAt(children->Count() - 1);
  }
}

void VideoDVD::RebuildChildren(FileRecord& parentRecord) {
  // Each folder's children in record order, gathered in one pass: scanning
  // every record for each folder would cost folders x records. Folders are
  // filled from the top, so each node is added while its own list is empty.
  std::unordered_map<IDataFile*, std::vector<FileRecord*>> byParent;
  for (FileRecord& record : records_) {
    if (record.parent != nullptr) byParent[record.parent].push_back(&record);
  }
  std::vector<IDataFile*> pending{parentRecord.node};
  while (!pending.empty()) {
    IDataFile* parent = pending.back();
    pending.pop_back();
    const auto found = byParent.find(parent);
    if (found == byParent.end()) continue;
    quarn::burner::IDataFileList* children = parent->GetChildren();
    for (FileRecord* record : found->second) {
      children->Add(record->node);
      if (record->node->IsFolder()) pending.push_back(record->node);
      if (record->fillerSectors > 0) {
        quarn::Ref<IDataFile> filler = quarn::Ref<IDataFile>::Adopt(quarn::burner::Library::CreateDataFile());
        filler->SetFolder(false);
        filler->SetSourceKind(quarn::burner::kSourceKindFiller);
        filler->SetSize(static_cast<std::int64_t>(record->fillerSectors) * quarn::burner::kSectorSize);
        children->Add(filler.get());
      }
    }
  }
}
