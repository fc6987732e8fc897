// Symbolic links out of the folder: the library follows none unless told, so
// that imaging a folder someone else prepared cannot copy the system's files
// onto the disc. These load a folder as the tool's builds do, following them
// on request, and say why a folder was refused.
#pragma once

#include <string>
#include <vector>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

// The tree of `folder` as the library loads it for a build: links out of the
// folder followed only when `followLinksOut`; the output file at `output`
// (when not "") left out under any name it has in the folder, with the tree
// paths so left out in `*leftOut`, so that no run takes an earlier output into
// its own. Null when the folder cannot be loaded.
quarn::Ref<quarn::burner::IDataFile> LoadFolderTree(const std::string& folder, bool followLinksOut,
                                                    const std::string& output, std::vector<std::string>* leftOut);

// Why `folder` cannot be loaded as the library loads it by default (or, with
// `followLinksOut`, following links out of it), with the way to allow a link
// out of it where that is the reason; "" when it loads.
std::string WhyFolderUnreadable(const std::string& folder, bool followLinksOut = false);

}  // namespace videodvd_tool
