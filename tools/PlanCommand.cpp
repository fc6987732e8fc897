// videodvd plan: the result tree's table (every file's start sector, size and
// filler) or its JSON, with the layer break on dual-layer media.
#include <iostream>
#include <string>

#include "quarn/burner/VideoDVDError.h"
#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/DualLayer.h"
#include "tools/Text.h"
#include "tools/render/Messages.h"
#include "tools/render/PlanJson.h"
#include "tools/render/PlanText.h"

namespace videodvd_tool {

int RunPlan(const Options& options) {
  const std::string problem = FolderArgumentProblem(options.folder);
  if (!problem.empty()) {
    if (options.json) {
      // A program reading the output always gets one object, whatever went wrong.
      Plan plan;
      plan.folder = options.folder;
      plan.code = quarn::burner::InvalidStructure;
      plan.message = problem;
      PrintPlanJson(plan, std::cout);
    }
    std::cerr << "videodvd: " << Printable(problem) << "\n";
    return kExitUsage;
  }
  bool unreadable = false;
  Build build = BuildFolderArgument(options, true, &unreadable);
  const LayerBreakPlan& layerBreak = build.plan.layerBreak;
  if (!unreadable) ReportJunk(build);
  if (options.json) {
    PrintPlanJson(build.plan, std::cout);
    if (unreadable) return kExitUsage;
    if (!layerBreak.problem.empty()) return kExitRefused;
    return ForceRefusal(options, build.plan, std::cerr);
  }
  if (unreadable) {
    std::cerr << "videodvd: " << Printable(build.plan.message) << "\n";
    return kExitUsage;
  }
  PrintPlanTable(build.plan, std::cout);
  if (!build.plan.ok) {
    ReportFailure(build);
    return kExitRefused;
  }
  ReportWarnings(build.plan);
  if (!build.plan.imageError.empty()) {
    ReportImageRefusal(build.plan);
    return kExitRefused;
  }
  if (layerBreak.dualLayer) PrintLayerBreak(layerBreak, std::cout);
  if (!layerBreak.problem.empty()) {
    std::cerr << NoBreakText(layerBreak);
    return kExitRefused;
  }
  return ForceRefusal(options, build.plan, std::cerr);
}

}  // namespace videodvd_tool
