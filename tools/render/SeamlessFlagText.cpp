#include "tools/render/SeamlessFlagText.h"

#include <cstdio>

namespace videodvd_tool {

std::string SeamlessFlagFailureText(const quarn::burner::SeamlessFlagResult& result, int titleSet,
                                    std::int64_t categoryByte) {
  char base[16];
  std::snprintf(base, sizeof base, "VTS_%02d_0", titleSet);
  const std::string names[2] = {std::string(base) + ".IFO", std::string(base) + ".BUP"};
  const std::string& file = names[result.file == 1 ? 1 : 0];
  switch (static_cast<quarn::burner::SeamlessFlagFailure>(result.failure)) {
    case quarn::burner::kSeamlessFlagUnreadable:
      return file + " cannot be read";
    case quarn::burner::kSeamlessFlagTooShort:
      return file + " is too short to hold the cell's category at byte " + std::to_string(categoryByte);
    case quarn::burner::kSeamlessFlagCopiesDiffer:
      return names[1] + " differs from " + names[0] + " at byte " + std::to_string(categoryByte) +
             ", the break cell's category";
    case quarn::burner::kSeamlessFlagNoFailure:
      break;
  }
  return "the library gave no reason";
}

}  // namespace videodvd_tool
