#include "tools/Links.h"

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

bool BuildFollowingLinksOut(quarn::burner::IVideoDVD* dvd, const std::string& folder) {
  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  quarn::Ref<quarn::burner::IDataFile> root;
  if (!disc->LoadFolder(folder.c_str(), quarn::burner::kLoadFolderFollowLinksOut) || !disc->GetRoot(root.Receive())) {
    return dvd->BuildFromTree(nullptr);  // records the unreadable folder
  }
  return dvd->BuildFromTree(root.get());
}

std::string WhyFolderUnreadable(const std::string& folder, bool followLinksOut) {
  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  if (disc->LoadFolder(folder.c_str(), followLinksOut ? quarn::burner::kLoadFolderFollowLinksOut : 0)) return {};
  std::string why = disc->GetLoadErrorText();
  if (disc->GetLoadFailure() == quarn::burner::LoadFolderFailure::LinkOutside) {
    why += " (--follow-links follows links out of the folder)";
  }
  return why;
}

}  // namespace videodvd_tool
