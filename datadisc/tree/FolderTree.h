// The folder reader behind IDataDisc::LoadFolder, and the questions a writer
// asks of a tree's sources before it replaces a file.
#pragma once

#include <string>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFile.h"

namespace quarn::datadisc {

// Reads the folder at the UTF-8 `path` into a new tree as LoadFolder describes
// (`followLinksOut`: kLoadFolderFollowLinksOut), leaving out the files at the
// UTF-8 paths `leaveOut` as LeaveOutOfLoad describes, with the tree path of
// each entry so left out appended to `leftOut` (may be null); the root with
// one reference for the caller, or null with `why` and `reason` (each may be
// null) set when the folder or anything below it cannot be read.
burner::IDataFile* ReadFolderTree(const std::string& path, bool followLinksOut,
                                  const std::vector<std::string>& leaveOut, std::vector<std::string>* leftOut,
                                  std::string* why, burner::LoadFolderFailure* reason = nullptr);

// The node of the one file at the UTF-8 `path`, as IDataDisc::LoadFile
// describes: with one reference for the caller, or null with `why` and
// `reason` (each may be null) set.
burner::IDataFile* ReadFileNode(const std::string& path, std::string* why, burner::LoadFolderFailure* reason = nullptr);

// The tree path ("/VIDEO_TS/VTS_01_1.VOB") of the first file below `root` whose
// bytes lie in the file at the UTF-8 path `destination`, or "" when none does
// (or nothing is there): replacing that file would destroy a source.
std::string SourceHeldAt(burner::IDataFile* root, const std::string& destination);

// True for the names the library's output files take while they are written,
// ".NAME.<16 hex digits>.part", and for the ".NAME.<n>.part" of earlier
// versions: what a killed writer may have left, which loading a folder leaves out.
bool IsTemporaryName(const std::string& name);

}  // namespace quarn::datadisc
