// The diagnostic of the last build: which check refused it, on which file.
#include "quarn/burner/LayoutDiagnostic.h"

#include <cstring>

#include "layout/VideoDVD.h"

quarn::burner::LayoutDiagnostic VideoDVD::NoDiagnostic() {
  quarn::burner::LayoutDiagnostic none{};
  none.code = quarn::burner::NoError;
  none.check = quarn::burner::LayoutCheck::None;
  none.titleSet = -1;
  return none;
}

quarn::burner::LayoutDiagnostic VideoDVD::diagnostic() const {
  quarn::burner::LayoutDiagnostic result = diagnostic_;
  result.code = lastError_;
  return result;
}

void VideoDVD::NoteFailedCheck(quarn::burner::LayoutCheck check, std::int32_t titleSet, const char* file,
                               std::int64_t actual, std::int64_t expected) {
  diagnostic_.check = check;
  diagnostic_.titleSet = titleSet;
  diagnostic_.actual = actual;
  diagnostic_.expected = expected;
  std::memset(diagnostic_.file, 0, sizeof diagnostic_.file);
  if (file != nullptr) std::strncpy(diagnostic_.file, file, sizeof diagnostic_.file - 1);
}

namespace quarn::burner {

bool GetLayoutDiagnostic(IVideoDVD* dvd, LayoutDiagnostic* diagnostic) {
  if (dvd == nullptr || diagnostic == nullptr) return false;
  // An IVideoDVD that a caller implemented itself has no diagnostic to give.
  const auto* object = dynamic_cast<VideoDVD*>(dvd);
  if (object == nullptr) return false;
  *diagnostic = object->diagnostic();
  return true;
}

}  // namespace quarn::burner
