// The stable names and severities under which verify reports what a build of
// the information files found. A front-end matches these names, never the
// sentences beside them.
#pragma once

#include "quarn/burner/LayoutDiagnostic.h"

namespace quarn::verify {

// "cell-outside-video", "vobu-outside-video", "ambiguous-name", "menu-empty",
// "title-file-unreadable", and "title-pointer" for the title search pointers'
// kinds (a title set unknown, or lying elsewhere).
const char* CheckName(burner::FindingKind kind);
// False for what a player survives (a name that readers may take for another,
// a menu without a whole sector): a warning; true for the rest.
bool IsError(burner::FindingKind kind);

}  // namespace quarn::verify
