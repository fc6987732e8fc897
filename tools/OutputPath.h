// Every file the tool writes goes through the data-disc library's output path,
// the one the image takes: a destination that is not a regular file is
// refused, and the file appears whole or not at all.
#pragma once

#include <string>

#include "quarn/burner/IDataFile.h"

namespace videodvd_tool {

// Writes `bytes` as the file `path` (UTF-8); a file of the tree `sources` (may
// be null) is never replaced. False with `why` set to the library's sentence
// (naming the file and the reason) when it is not written; an existing file is
// then left as it was.
bool WriteOutputFile(const std::string& path, const std::string& bytes, quarn::burner::IDataFile* sources,
                     std::string* why);

}  // namespace videodvd_tool
