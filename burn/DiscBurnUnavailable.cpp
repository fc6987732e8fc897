// The burning interface of a build without a burning library (no libburn
// found, or Windows): every call says so.
#include <cstdio>
#include <cstring>

#include "quarn/burner/DiscBurn.h"

namespace quarn::burner {

namespace {

constexpr const char* kWhy = "this build of videodvd burns no discs: it was built without libburn";

// Always false, so each entry point can return it directly. A null outcome only loses the code and
// text, and snprintf cuts the text to the field and ends it with a null.
bool Unavailable(BurnOutcome* outcome) {
  if (outcome != nullptr) {
    outcome->code = kBurnErrorUnavailable;
    std::snprintf(outcome->text, sizeof outcome->text, "%s", kWhy);
  }
  return false;
}

}  // namespace

const char* BurnUnavailableText() { return kWhy; }

// The count becomes 0 before the failure is reported, so a caller that goes straight to looping
// over drives finds none. The drive array stays untouched.
bool ListBurnDrives(BurnDrive*, std::uint32_t, std::uint32_t* count, BurnOutcome* outcome) {
  if (count != nullptr) *count = 0;
  return Unavailable(outcome);
}

bool InspectBurnDrive(const char*, BurnDrive*, BurnOutcome* outcome) { return Unavailable(outcome); }

bool BurnImage(const BurnRequest*, BurnOutcome* outcome) { return Unavailable(outcome); }

bool ReadBackImage(const char*, std::uint64_t, BurnImageProducer, void*, BurnProgressCallback, void*,
                   BurnReadBack* readBack, BurnOutcome* outcome) {
  // Cleared so no stale read-back result survives the failure.
  if (readBack != nullptr) std::memset(readBack, 0, sizeof *readBack);
  return Unavailable(outcome);
}

}  // namespace quarn::burner
