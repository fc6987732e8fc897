// videodvd check: is the folder a valid DVD-Video folder, and if not, which
// file and which check refused it.
#include <cstdint>
#include <iostream>
#include <string>

#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/Media.h"
#include "tools/Text.h"
#include "tools/render/Messages.h"

namespace videodvd_tool {

namespace {

struct Summary {
  int titleSets = 0;
  int files = 0;
  std::uint64_t fillerSectors = 0;
};

// The title sets are the video manager's, as the library read them: a file
// named as a title set's that VIDEO_TS.IFO does not list is no title set.
Summary Summarize(const Build& build) {
  Summary s;
  s.titleSets = build.diagnostic.titleSetCount;
  for (const PlanItem& item : build.plan.items) {
    if (item.kind == ItemKind::File) ++s.files;
    if (item.kind == ItemKind::Filler) s.fillerSectors += item.sectors;
  }
  return s;
}

}  // namespace

int RunCheck(const Options& options) {
  const std::string problem = FolderArgumentProblem(options.folder);
  if (!problem.empty()) {
    std::cerr << "videodvd: " << Printable(problem) << "\n";
    return kExitUsage;
  }
  bool unreadable = false;
  Build build = BuildFolderArgument(options, false, &unreadable);
  if (unreadable) {
    std::cerr << "videodvd: " << Printable(build.plan.message) << "\n";
    return kExitUsage;
  }
  ReportJunk(build);
  if (!build.plan.ok) {
    ReportFailure(build);
    return kExitRefused;
  }
  ReportWarnings(build.plan);
  // A folder the image writer would refuse makes no disc, however valid its
  // information files are.
  if (!build.plan.imageError.empty()) {
    ReportImageRefusal(build.plan);
    return kExitRefused;
  }
  // Information files can ask for more filler than any disc holds.
  const std::string overflow = MediumOverflow(build.plan.imageBytes, kLargestMedium);
  if (!overflow.empty()) std::cerr << "videodvd: warning: " << overflow << "\n";
  const Summary s = Summarize(build);
  std::cout << CheckSummaryText(s.titleSets, s.files, s.fillerSectors);
  if (options.strict && !overflow.empty()) {
    std::cerr << "videodvd: --strict: the disc fits no DVD\n";
    return kExitRefused;
  }
  if (options.strict && !build.plan.warnings.empty()) {
    std::cerr << StrictWarningsText(build.plan);
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace videodvd_tool
