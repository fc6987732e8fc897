#include "verify/CheckNames.h"

#include "quarn/burner/DiscRules.h"

namespace quarn::verify {

const char* CheckName(burner::FindingKind kind) { return burner::FindingCheckName(kind); }

bool IsError(burner::FindingKind kind) { return burner::GetFindingSeverity(kind) == burner::FindingSeverity::Error; }

}  // namespace quarn::verify
