#include "tools/Links.h"

#include <cstdint>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

quarn::Ref<quarn::burner::IDataFile> LoadFolderTree(const std::string& folder, bool followLinksOut,
                                                    const std::string& output, std::vector<std::string>* leftOut) {
  leftOut->clear();
  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  if (!output.empty()) disc->LeaveOutOfLoad(output.c_str());
  quarn::Ref<quarn::burner::IDataFile> root;
  if (!disc->LoadFolder(folder.c_str(), followLinksOut ? quarn::burner::kLoadFolderFollowLinksOut : 0) ||
      !disc->GetRoot(root.Receive())) {
    return {};
  }
  for (std::uint32_t i = 0; i < disc->GetLeftOutCount(); ++i) leftOut->push_back(disc->GetLeftOut(i));
  return root;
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
