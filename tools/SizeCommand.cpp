// videodvd size: the size of the image that image would write, decided as
// image decides.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "quarn/burner/Sector.h"
#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/render/PlanJson.h"

namespace videodvd_tool {

int RunSize(const Options& options) {
  PreparedImage prepared;
  std::ostringstream messages;
  const int status = PrepareImage(options, &prepared, messages);
  std::cerr << messages.str();
  if (status != kExitOk) {
    // A program reading the output always gets one object, whatever went wrong.
    if (options.json) std::cout << SizeRefusalJson(status, RefusalMessage(messages.str()));
    return status;
  }
  const std::uint64_t sectors = prepared.bytes / quarn::burner::kSectorSize;
  if (options.genisoimageTotals) std::cerr << "Total extents scheduled to be written = " << sectors << "\n";
  if (options.json) {
    std::cout << SizeJson(sectors, prepared.bytes, prepared.build.plan.layerBreak, prepared.breakCandidate);
  } else {
    std::cout << (options.bytes ? prepared.bytes : sectors) << "\n";
  }
  return kExitOk;
}

}  // namespace videodvd_tool
