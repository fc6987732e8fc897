// Symbolic links out of the folder: the library follows none unless told, so
// that imaging a folder someone else prepared cannot copy the system's files
// onto the disc. These say why a folder was refused and follow them on request.
#pragma once

#include <string>

#include "quarn/burner/IVideoDVD.h"

namespace videodvd_tool {

// Builds `dvd` from `folder` loaded with links out of it followed; the
// outcome of the build (a refused load fails it as an unreadable folder).
bool BuildFollowingLinksOut(quarn::burner::IVideoDVD* dvd, const std::string& folder);

// Why `folder` cannot be loaded as the library loads it by default (or, with
// `followLinksOut`, following links out of it), with the way to allow a link
// out of it where that is the reason; "" when it loads.
std::string WhyFolderUnreadable(const std::string& folder, bool followLinksOut = false);

}  // namespace videodvd_tool
