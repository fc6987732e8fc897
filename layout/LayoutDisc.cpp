// The layout entry.
//
// For now it finds the copied VIDEO_TS folder and refuses a tree without one;
// the video manager layout and the title set layouts, which check the files
// against their information files and record the filler sectors, come next
// and will run here between the look-up and the return.
#include "layout/TextConversion.h"
#include "layout/VideoDVD.h"

bool VideoDVD::LayoutDisc() {
  const std::string path = ToUtf8(u"/VIDEO_TS");
  quarn::Ref<quarn::burner::IDataFile> folder =
      quarn::Ref<quarn::burner::IDataFile>::Adopt(records_.front().node->FindByPath(path.c_str(), 0));
  if (!folder) {
    lastError_ = quarn::burner::InvalidStructure;
    NoteFailedCheck(quarn::burner::LayoutCheck::VideoTsMissing, -1, "VIDEO_TS");
    return false;
  }
  // Next: the video manager layout and the title set layouts, run on `folder`
  // inside a handler that turns InvalidDVDStructureException into lastError_.
  return true;
}
