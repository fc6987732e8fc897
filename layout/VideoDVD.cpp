#include "layout/VideoDVD.h"

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"

using quarn::burner::IDataDisc;
using quarn::burner::IDataFile;
using quarn::burner::Library;

quarn::burner::IVideoDVD* Library::CreateVideoDVD() {
  auto* dvd = new VideoDVD();
  dvd->AddRef();
  return dvd;
}

VideoDVD::~VideoDVD() { ReleaseRecords(); }

void VideoDVD::Release() {
  if (DecrementRef() > 0) return;
  ReleaseRecords();
  delete this;
}

bool VideoDVD::BuildFromFolder(const char* folderPath) {
  ReleaseRecords();
  lastError_ = quarn::burner::NoError;
  diagnostic_ = NoDiagnostic();
  if (folderPath == nullptr) {
    lastError_ = quarn::burner::InvalidStructure;
    NoteFailedCheck(quarn::burner::LayoutCheck::FolderUnreadable, -1, "");
    return false;
  }

  quarn::Ref<IDataDisc> disc = quarn::Ref<IDataDisc>::Adopt(Library::CreateDataDisc());
  disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
  quarn::Ref<IDataFile> root;
  if (!disc->LoadFolder(folderPath, 0) || !disc->GetRoot(root.Receive()) || !root) {
    lastError_ = quarn::burner::InvalidStructure;
    NoteFailedCheck(quarn::burner::LayoutCheck::FolderUnreadable, -1, "");
    return false;
  }
  // Through the interface, as a caller would build: the copy made there lives in
  // the records after the data-disc object and its tree are gone.
  quarn::burner::IVideoDVD* self = this;
  const bool built = self->BuildFromTree(root.get());
  root.Reset();
  disc.Reset();
  return built;
}

bool VideoDVD::BuildFromTree(IDataFile* root) {
  ReleaseRecords();
  lastError_ = quarn::burner::NoError;
  diagnostic_ = NoDiagnostic();
  if (root == nullptr) {
    lastError_ = quarn::burner::InvalidStructure;
    NoteFailedCheck(quarn::burner::LayoutCheck::FolderUnreadable, -1, "");
    return false;
  }
  return BuildLayout(root);
}

bool VideoDVD::GetResultTree(IDataFile** root) {
  if (root == nullptr) return false;
  if (records_.empty()) {
    *root = nullptr;
    return false;
  }
  // The root's copy is the first record: its order key is above every other.
  *root = records_.front().node;
  (*root)->AddRef();
  return true;
}

void VideoDVD::ReleaseRecords() {
  // What was noted about the records' nodes goes with them.
  namedStarts_.clear();
  findings_.clear();
  menusWithoutVideo_.clear();
  comparedStarts_ = 0;
  navigationPacksRead_ = 0;
  unitPacks_.clear();
  titleSetStarts_.clear();
  titlePointers_.clear();
  model_.Clear();
  for (FileRecord& record : records_) {
    if (record.node != nullptr) record.node->Release();
    record.node = nullptr;
  }
  records_.clear();
  recordOf_.clear();
}

bool VideoDVD::BuildLayout(IDataFile* root) {
  CollectNodes(root);
  // A node of another implementation that cannot copy itself leaves nothing to lay out.
  if (records_.empty() || records_.front().node == nullptr) {
    ReleaseRecords();
    lastError_ = quarn::burner::InvalidStructure;
    NoteFailedCheck(quarn::burner::LayoutCheck::FolderUnreadable, -1, "");
    return false;
  }
  SortRecords();
  // The layout looks its files up in a copied tree that is already in disc order.
  RebuildChildren(records_.front());
  if (!LayoutDisc()) {
    // A failed build has no findings, whatever the layout noted before it stopped.
    findings_.clear();
    menusWithoutVideo_.clear();
    model_.Clear();
    navigationPacksRead_ = 0;
    unitPacks_.clear();
    return false;
  }
  if (HasFiller()) {
    ClearChildren();
    RebuildChildren(records_.front());
  }
  FindMisplacedFiles();
  FindAmbiguousNames();
  FindStrayTitleSetFiles();
  FindAmbiguousRootNames();
  return true;
}
