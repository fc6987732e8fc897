// videodvd plan: the result tree's table (every file's start sector, size and
// filler) or its JSON, with the layer break on dual-layer media.
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <string>

#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/VideoDVDError.h"
#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/DualLayer.h"
#include "tools/Json.h"
#include "tools/Media.h"
#include "tools/Text.h"

namespace videodvd_tool {

namespace {

std::string JsonNumberOrNull(bool present, std::int64_t value) { return present ? std::to_string(value) : "null"; }

// How many of the best candidates plan shows.
constexpr std::size_t kShownCandidates = 5;

std::string FlagNames(std::uint32_t flags) {
  static const struct {
    std::uint32_t bit;
    const char* name;
  } kNames[] = {
      {quarn::burner::kCellSeamless, "seamless"},           {quarn::burner::kCellInterleaved, "interleaved"},
      {quarn::burner::kCellInAngleBlock, "angle_block"},    {quarn::burner::kCellStcDiscontinuity, "stc_discontinuity"},
      {quarn::burner::kCellStartsChapter, "chapter_start"}, {quarn::burner::kCellStartsChain, "chain_start"}};
  std::string text = "[";
  for (const auto& name : kNames) {
    if ((flags & name.bit) == 0) continue;
    text += (text.size() > 1 ? ", \"" : "\"") + std::string(name.name) + "\"";
  }
  return text + "]";
}

std::string CandidateJson(const BreakCandidate& c, std::int64_t layer0Capacity) {
  return "{\"title_set\": " + std::to_string(c.cell.titleSet) + ", \"title\": " + std::to_string(c.cell.title) +
         ", \"chapter\": " + std::to_string(c.cell.chapter) + ", \"cell\": " + std::to_string(c.cell.cell) +
         ", \"start_ms\": " + std::to_string(c.cell.startMilliseconds) +
         ", \"time\": " + JsonString(PlaybackTime(c.cell.startMilliseconds)) +
         ", \"cell_sector\": " + std::to_string(c.cell.sector) +
         ", \"category_byte\": " + std::to_string(c.categoryByte) + ", \"flags\": " + FlagNames(c.cell.flags) +
         ", \"preferred\": " + (c.cell.preferred ? "true" : "false") +
         ", \"shift\": " + std::to_string(c.verdict.shift) +
         ", \"break_sector\": " + std::to_string(c.verdict.breakSector) +
         ", \"layer1_sectors\": " + std::to_string(c.verdict.layer1Sectors) +
         ", \"usable\": " + (c.usable() ? "true" : "false") +
         ", \"refusal\": " + (c.usable() ? "null" : JsonString(RefusalText(c.verdict, layer0Capacity))) + "}";
}

// The "layer_break" member of plan --json on dual-layer media.
void PrintLayerBreakJson(const LayerBreakPlan& lb, std::ostream& out) {
  const bool chosen = lb.found && !lb.fitsOneLayer;
  out << ", \"layer_break\": {\"medium\": " << JsonString(lb.medium)
      << ", \"layer0_capacity\": " << lb.image.layer0Capacity << ", \"image_sectors\": " << lb.image.imageSectors
      << ", \"video_ts_sector\": " << lb.image.videoTsSector
      << ", \"fits_one_layer\": " << (lb.fitsOneLayer ? "true" : "false") << ", \"chosen\": ";
  if (chosen) {
    const BreakCandidate& c = lb.candidates[lb.chosen];
    out << "{\"candidate\": " << lb.chosen << ", \"break_sector\": " << c.verdict.breakSector
        << ", \"shift\": " << c.verdict.shift << ", \"layer1_sectors\": " << c.verdict.layer1Sectors
        << ", \"why\": " << JsonString(WhyChosen(c)) << "}";
  } else {
    out << "null";
  }
  out << ", \"problem\": " << (lb.problem.empty() ? "null" : JsonString(lb.problem)) << ", \"candidates\": [";
  for (std::size_t i = 0; i < lb.candidates.size(); ++i)
    out << (i ? ", " : "") << CandidateJson(lb.candidates[i], lb.image.layer0Capacity);
  out << "]}";
}

// The layer-break part of plan's text on dual-layer media.
void PrintLayerBreak(const LayerBreakPlan& lb, std::ostream& out) {
  out << "\nLayer break on a " << lb.medium << " (layer 0 holds " << Thousands(lb.image.layer0Capacity)
      << " sectors), image of " << Thousands(lb.image.imageSectors) << " sectors:\n";
  if (!lb.problem.empty()) {
    out << "  none possible: " << lb.problem << "\n";
    return;
  }
  if (lb.fitsOneLayer) {
    out << "  none: the image fits layer 0 alone. A dual-layer disc would leave its second layer\n"
           "  almost empty, which wastes it and which some drives refuse: a single-layer disc\n"
           "  (--media dvd5) takes this image.\n";
    return;
  }
  const BreakCandidate& c = lb.candidates[lb.chosen];
  const quarn::burner::LayerBreakVerdict& v = c.verdict;
  out << "  break at sector " << Thousands(v.breakSector) << " of the image: " << DescribeCell(c.cell) << "\n"
      << "  (the cell starts " << Thousands(c.cell.sector) << " sectors after VIDEO_TS.IFO)\n"
      << "  why: " << WhyChosen(c) << "\n"
      << "  VIDEO_TS moves " << v.shift << (v.shift == 1 ? " sector" : " sectors")
      << " later in the image, so that the cell starts a 16-sector block\n"
      << "  layer 0: " << Thousands(v.breakSector) << " sectors, layer 1: " << Thousands(v.layer1Sectors)
      << " sectors\n";
  const std::vector<std::uint32_t>& ranked = lb.ranking;
  out << "  best candidates (" << ranked.size() << " of " << lb.candidates.size() << " cells usable):\n"
      << "      sector    layer 1  shift  cell\n";
  for (std::size_t i = 0; i < ranked.size() && i < kShownCandidates; ++i) {
    const BreakCandidate& r = lb.candidates[ranked[i]];
    out << "  " << std::setw(10) << Thousands(r.verdict.breakSector) << " " << std::setw(10)
        << Thousands(r.verdict.layer1Sectors) << " " << std::setw(6) << r.verdict.shift << "  " << DescribeCell(r.cell)
        << (r.cell.preferred ? "" : " (seamless)") << "\n";
  }
}

void PrintJson(const Plan& plan, std::ostream& out) {
  out << "{\"folder\": " << JsonString(plan.folder) << ", \"ok\": " << (plan.ok ? "true" : "false")
      << ", \"error\": {\"code\": " << plan.code << ", \"name\": " << JsonString(ErrorName(plan.code))
      << "}, \"items\": [";
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const PlanItem& item = plan.items[i];
    const char* type = item.kind == ItemKind::Folder ? "folder" : item.kind == ItemKind::Filler ? "filler" : "file";
    out << (i ? ", " : "") << "{\"path\": " << (item.kind == ItemKind::Filler ? "null" : JsonString(item.path))
        << ", \"type\": \"" << type << "\", \"bytes\": " << item.bytes << ", \"sectors\": " << item.sectors
        << ", \"start\": " << JsonNumberOrNull(item.hasStart, item.start) << "}";
  }
  out << "], \"warnings\": [";
  for (std::size_t i = 0; i < plan.warnings.size(); ++i) out << (i ? ", " : "") << JsonString(plan.warnings[i]);
  out << "], \"message\": " << (plan.message.empty() ? "null" : JsonString(plan.message))
      << ", \"image\": {\"bytes\": " << (plan.ok && plan.imageError.empty() ? std::to_string(plan.imageBytes) : "null")
      << ", \"error\": " << (plan.imageError.empty() ? "null" : JsonString(plan.imageError)) << "}";
  if (plan.layerBreak.dualLayer) PrintLayerBreakJson(plan.layerBreak, out);
  out << "}\n";
}

// Columns of the plan table, each with a space before it, so that numbers wider
// than the column (an 8 TB file has ten-digit sectors) still stand apart.
void PrintTable(const Plan& plan, std::ostream& out) {
  const auto column = [&out](int width, const auto& value) { out << ' ' << std::setw(width - 1) << value; };
  column(10, "start");
  column(10, "sectors");
  column(14, "bytes");
  out << "  name\n";
  for (const PlanItem& item : plan.items) {
    std::string name = item.kind == ItemKind::Filler   ? "(filler)"
                       : item.kind == ItemKind::Folder ? item.path + "/"
                                                       : item.path;
    if (name == "//") name = "/";
    if (item.hasStart)
      column(10, item.start);
    else
      column(10, "-");
    if (item.kind == ItemKind::Folder) {
      column(10, "-");
      column(14, "-");
    } else {
      column(10, item.sectors);
      column(14, item.bytes);
    }
    out << "  " << std::string(static_cast<std::size_t>(item.kind == ItemKind::Filler ? 2 : 0), ' ') << Printable(name)
        << "\n";
  }
}

}  // namespace

int RunPlan(const Options& options) {
  const std::string problem = FolderArgumentProblem(options.folder);
  if (!problem.empty()) {
    if (options.json) {
      // A program reading the output always gets one object, whatever went wrong.
      Plan plan;
      plan.folder = options.folder;
      plan.code = quarn::burner::InvalidStructure;
      plan.message = problem;
      PrintJson(plan, std::cout);
    }
    std::cerr << "videodvd: " << Printable(problem) << "\n";
    return kExitUsage;
  }
  bool unreadable = false;
  Build build = BuildFolderArgument(options, true, &unreadable);
  const LayerBreakPlan& layerBreak = build.plan.layerBreak;
  if (options.json) {
    PrintJson(build.plan, std::cout);
    if (unreadable) return kExitUsage;
    return build.plan.ok && build.plan.imageError.empty() && layerBreak.problem.empty() ? kExitOk : kExitRefused;
  }
  if (unreadable) {
    std::cerr << "videodvd: " << Printable(build.plan.message) << "\n";
    return kExitUsage;
  }
  PrintTable(build.plan, std::cout);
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
    std::cerr << "videodvd: no layer break for a " << layerBreak.medium << ": " << Printable(layerBreak.problem)
              << "\n";
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace videodvd_tool
