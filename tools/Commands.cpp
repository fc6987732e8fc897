#include "tools/Commands.h"

namespace videodvd_tool {

int Run(const Options& options) {
  if (options.command == "check") return RunCheck(options);
  if (options.command == "plan") return RunPlan(options);
  if (options.command == "image") return RunImage(options);
  if (options.command == "size") return RunSize(options);
  if (options.command == "verify") return RunVerify(options);
  if (options.command == "burn") return RunBurn(options);
  if (options.command == "drives") return RunDrives(options);
  return RunMap(options);
}

}  // namespace videodvd_tool
