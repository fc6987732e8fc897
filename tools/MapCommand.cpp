// videodvd map: the disc layout as an SVG picture, written through the
// data-disc library's output path.
#include <iostream>
#include <string>

#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/OutputPath.h"
#include "tools/Text.h"
#include "tools/render/Messages.h"
#include "tools/render/SvgMap.h"

namespace videodvd_tool {

int RunMap(const Options& options) {
  const std::string problem = FolderArgumentProblem(options.folder);
  if (!problem.empty()) {
    std::cerr << "videodvd: " << Printable(problem) << "\n";
    return kExitUsage;
  }
  bool unreadable = false;
  Build build = BuildFolderArgument(options, true, &unreadable);
  const LayerBreakPlan& layerBreak = build.plan.layerBreak;
  if (unreadable) {
    std::cerr << "videodvd: " << Printable(build.plan.message) << "\n";
    return kExitUsage;
  }
  ReportLeftOut(build, options.output);
  std::string why;
  if (!WriteOutputFile(options.output, RenderSvgMap(build.plan), build.root.get(), &why)) {
    std::cerr << "videodvd: cannot write '" << Printable(options.output) << "': " << Printable(why) << "\n";
    return kExitUsage;
  }
  if (!build.plan.ok) {
    ReportFailure(build);
    return kExitRefused;
  }
  ReportWarnings(build.plan);
  std::cerr << "videodvd: wrote " << Printable(options.output) << "\n";
  if (!layerBreak.problem.empty()) {
    std::cerr << NoBreakText(layerBreak);
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace videodvd_tool
