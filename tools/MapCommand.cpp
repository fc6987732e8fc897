// videodvd map: the disc layout as an SVG picture, written through the
// data-disc library's output path.
#include <cstdint>
#include <iostream>
#include <string>

#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/OutputPath.h"
#include "tools/StandardOutput.h"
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
  ReportJunk(build);
  // "-o -" writes the picture to standard output, as image writes an image there.
  const bool toStdout = options.output == "-";
  const std::string shown = toStdout ? "standard output" : options.output;
  const std::string svg = RenderSvgMap(build.plan);
  std::string why;
  std::uint64_t written = 0;
  if (toStdout) UseBinaryStandardOutput();
  if (toStdout ? !WriteStandardOutput(svg.data(), svg.size(), &why, &written)
               : !WriteOutputFile(options.output, svg, build.root.get(), &why)) {
    std::cerr << "videodvd: cannot write '" << Printable(shown) << "': " << Printable(why) << "\n";
    return kExitUsage;
  }
  if (!build.plan.ok) {
    ReportFailure(build);
    return kExitRefused;
  }
  ReportWarnings(build.plan);
  std::cerr << "videodvd: wrote " << Printable(shown) << "\n";
  if (!layerBreak.problem.empty()) {
    std::cerr << NoBreakText(layerBreak);
    return kExitRefused;
  }
  return ForceRefusal(options, build.plan, std::cerr);
}

}  // namespace videodvd_tool
