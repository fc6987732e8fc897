// The stable names and severities under which verify reports what a build of
// the information files found. A front-end matches these names, never the
// sentences beside them.
#pragma once

#include "quarn/burner/LayoutDiagnostic.h"

namespace quarn::verify {

// The library's name of the rule behind `kind` ("placement", "backup-differs",
// "cell-outside-video", ...): the same on an image as on a folder.
const char* CheckName(burner::FindingKind kind);
// True when the library calls that rule's findings errors, false for warnings.
bool IsError(burner::FindingKind kind);

}  // namespace quarn::verify
