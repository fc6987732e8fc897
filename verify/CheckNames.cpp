#include "verify/CheckNames.h"

namespace quarn::verify {

using burner::FindingKind;

const char* CheckName(FindingKind kind) {
  switch (kind) {
    case FindingKind::CellOutsideVideo:
      return "cell-outside-video";
    case FindingKind::VobuOutsideVideo:
      return "vobu-outside-video";
    case FindingKind::AmbiguousName:
      return "ambiguous-name";
    case FindingKind::MenuEmpty:
      return "menu-empty";
    case FindingKind::TitleFileUnreadable:
      return "title-file-unreadable";
    default:
      return "title-pointer";
  }
}

bool IsError(FindingKind kind) { return kind != FindingKind::AmbiguousName && kind != FindingKind::MenuEmpty; }

}  // namespace quarn::verify
