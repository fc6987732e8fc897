// Where each child of the result tree's VIDEO_TS starts as a writer lays it
// out: the one computation of file starts, which the placement findings, the
// block rule and a program's plan all use.
#include <cstring>

#include "fileaccess/TextConversion.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/Sector.h"

using quarn::burner::IDataFile;
using quarn::burner::kSectorSize;

std::vector<quarn::burner::ResultFileStart> VideoDVD::ResultFileStarts() const {
  std::vector<quarn::burner::ResultFileStart> starts;
  if (records_.empty() || records_.front().node == nullptr) return starts;
  const std::string path = ToUtf8(u"/VIDEO_TS");
  quarn::Ref<IDataFile> folder = quarn::Ref<IDataFile>::Adopt(records_.front().node->FindByPath(path.c_str(), 0));
  if (!folder) return starts;
  std::int64_t next = 0;
  std::int64_t origin = -1;
  quarn::burner::IDataFileList* children = folder->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    quarn::burner::ResultFileStart start{};
    start.folder = child->IsFolder() ? 1 : 0;
    start.filler = !child->IsFolder() && child->GetSourceKind() == quarn::burner::kSourceKindFiller ? 1 : 0;
    if (start.filler == 0) std::strncpy(start.file, child->GetName(), sizeof start.file - 1);
    if (start.folder == 0) {
      const std::int64_t bytes = child->GetSize();
      start.bytes = bytes > 0 ? bytes : 0;
      start.sectors = (start.bytes + kSectorSize - 1) / kSectorSize;
    }
    start.start = next;
    next += start.sectors;
    // Every sector number of the information files counts from VIDEO_TS.IFO's
    // first sector, whatever stray file lies before it.
    if (origin < 0 && start.folder == 0 && start.filler == 0 && std::strcmp(child->GetName(), "VIDEO_TS.IFO") == 0)
      origin = start.start;
    starts.push_back(start);
  }
  if (origin > 0)
    for (quarn::burner::ResultFileStart& start : starts) start.start -= origin;
  return starts;
}
