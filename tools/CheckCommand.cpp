// videodvd check: is the folder a valid DVD-Video folder, and if not, which
// file and which check refused it. Valid means what image writes with the same
// options: check decides as image and size decide (PrepareImage).
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/Json.h"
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

// check --json: {"folder", "ok", "exit", "message", "findings": [{"severity",
// "check", "text"}], "title_sets", "files", "filler_sectors",
// "navigation_packs"}; the counts are null for a folder that was not laid out
// (navigation_packs: the video sectors read, one per VOBU start).
void PrintCheckJson(const Options& options, const Build& build, int status, const std::string& message,
                    std::ostream& out) {
  const bool built = build.plan.ok;
  const Summary s = Summarize(build);
  out << "{\"folder\": " << JsonString(options.folder) << ", \"ok\": " << (status == kExitOk ? "true" : "false")
      << ", \"exit\": " << status << ", \"message\": " << (message.empty() ? "null" : JsonString(message))
      << ", \"findings\": [";
  for (std::size_t i = 0; i < build.plan.warnings.size(); ++i) {
    const std::string check = i < build.plan.warningChecks.size() ? build.plan.warningChecks[i] : "";
    out << (i ? ", " : "") << "{\"severity\": \"warning\", \"check\": " << (check.empty() ? "null" : JsonString(check))
        << ", \"text\": " << JsonString(build.plan.warnings[i]) << "}";
  }
  out << "], \"title_sets\": " << (built ? std::to_string(s.titleSets) : "null")
      << ", \"files\": " << (built ? std::to_string(s.files) : "null")
      << ", \"filler_sectors\": " << (built ? std::to_string(s.fillerSectors) : "null")
      << ", \"navigation_packs\": " << (built ? std::to_string(build.navigationPacks) : "null") << "}\n";
}

// The status of check from PrepareImage's `status`: with --strict, the
// warnings that image writes all the same refuse the folder too.
int Decide(const Options& options, const PreparedImage& prepared, int status, std::ostream& err) {
  if (status != kExitOk) return status;
  const Plan& plan = prepared.build.plan;
  if (options.strict && !plan.warnings.empty()) {
    err << StrictWarningsText(plan);
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace

int RunCheck(const Options& options) {
  std::ostringstream messages;
  PreparedImage prepared;
  const int preparedStatus = PrepareImage(options, &prepared, messages);
  std::cerr << messages.str();
  if (preparedStatus == kExitOk && !options.json) {
    const Summary s = Summarize(prepared.build);
    std::cout << CheckSummaryText(s.titleSets, s.files, s.fillerSectors);
  }
  std::ostringstream strict;
  const int status = Decide(options, prepared, preparedStatus, strict);
  std::cerr << strict.str();
  if (options.json) {
    PrintCheckJson(options, prepared.build, status,
                   status == kExitOk ? "" : RefusalMessage(messages.str() + strict.str()), std::cout);
  }
  return status;
}

}  // namespace videodvd_tool
