// videodvd size: the size of the image that image would write, decided as
// image decides.
#include <cstdint>
#include <iostream>
#include <string>

#include "quarn/burner/Sector.h"
#include "tools/Build.h"
#include "tools/Commands.h"

namespace videodvd_tool {

int RunSize(const Options& options) {
  PreparedImage prepared;
  const int status = PrepareImage(options, &prepared);
  if (status != kExitOk) return status;
  const std::uint64_t sectors = prepared.bytes / quarn::burner::kSectorSize;
  if (options.genisoimageTotals) std::cerr << "Total extents scheduled to be written = " << sectors << "\n";
  if (options.json) {
    // On dual-layer media, the break in the names plan --json and verify --json use.
    const LayerBreakPlan& lb = prepared.build.plan.layerBreak;
    std::cout << "{\"sectors\": " << sectors << ", \"bytes\": " << prepared.bytes;
    if (lb.dualLayer) {
      std::cout << ", \"layer0_capacity\": " << lb.image.layer0Capacity << ", \"break_sector\": "
                << (prepared.breakCandidate < 0
                        ? std::string("null")
                        : std::to_string(
                              lb.candidates[static_cast<std::size_t>(prepared.breakCandidate)].verdict.breakSector));
    }
    std::cout << "}\n";
  } else {
    std::cout << (options.bytes ? prepared.bytes : sectors) << "\n";
  }
  return kExitOk;
}

}  // namespace videodvd_tool
