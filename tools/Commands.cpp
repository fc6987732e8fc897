#include "tools/Commands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "quarn/burner/DiscRules.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/Library.h"
#include "tools/Folder.h"
#include "tools/Json.h"
#include "tools/Links.h"
#include "tools/Media.h"
#include "tools/OutputPath.h"
#include "tools/Plan.h"
#include "tools/SvgMap.h"
#include "tools/Text.h"

namespace videodvd_tool {

using quarn::burner::LayoutCheck;
using quarn::burner::LayoutDiagnostic;

namespace {

std::string Hex(std::uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, code);
  return buffer;
}

// The findings of the last build of `dvd` as warnings, each with its check
// name; `playback` is set when one of them is more than a file that moved.
std::vector<std::string> FindingWarnings(quarn::burner::IVideoDVD* dvd, bool* playback, bool* refusing,
                                         std::vector<std::string>* checks) {
  std::uint32_t count = 0;
  if (!quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr) || count == 0) return {};
  std::vector<quarn::burner::LayoutFinding> findings(count);
  quarn::burner::GetLayoutFindings(dvd, findings.data(), count, &count, nullptr);
  std::vector<std::string> warnings;
  for (std::uint32_t i = 0; i < count && i < findings.size(); ++i) {
    warnings.push_back(DescribeFinding(findings[i]));
    checks->push_back(quarn::burner::FindingCheckName(findings[i].kind));
    const quarn::burner::FindingKind kind = findings[i].kind;
    const bool risk =
        kind == quarn::burner::FindingKind::BackupSharesBlock || kind == quarn::burner::FindingKind::StrayTitleSetFile;
    if (kind != quarn::burner::FindingKind::FileMoved && !risk) *playback = true;
    if (!risk) *refusing = true;
  }
  return warnings;
}

// Plans the image of a laid-out tree without writing it: its size, or the
// sentence with which the image writer refuses it.
void PlanImage(quarn::burner::IDataFile* root, Plan* plan) {
  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
  disc->SetRoot(root);
  std::uint64_t bytes = 0;
  if (disc->GetImageSize(&bytes)) {
    plan->imageBytes = bytes;
    plan->videoTsSector = disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.IFO");
    const std::int64_t backup = disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.BUP");
    plan->backupDistance = plan->videoTsSector >= 0 && backup >= 0 ? backup - plan->videoTsSector : -1;
  } else {
    plan->imageError = disc->GetImageErrorText();
    if (plan->imageError.empty()) plan->imageError = "the image writer refuses the tree";
  }
}

}  // namespace

std::string DescribeDiagnostic(const LayoutDiagnostic& d) {
  std::string text(quarn::burner::DescribeLayoutDiagnostic(&d, nullptr, 0), '\0');
  quarn::burner::DescribeLayoutDiagnostic(&d, text.data(), static_cast<std::uint32_t>(text.size() + 1));
  return text;
}

std::string DescribeFinding(const quarn::burner::LayoutFinding& f) {
  std::string text(quarn::burner::DescribeLayoutFinding(&f, nullptr, 0), '\0');
  quarn::burner::DescribeLayoutFinding(&f, text.data(), static_cast<std::uint32_t>(text.size() + 1));
  return text;
}

Build RunBuild(const std::string& folder, bool followLinksOut, bool upperCase, bool layerBreakCells) {
  Build build;
  build.plan.folder = folder;
  const auto dvd = quarn::Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
  if (upperCase) {
    build.plan.ok = BuildUnderUpperCaseNames(dvd.get(), folder, followLinksOut);
  } else {
    build.plan.ok = followLinksOut ? BuildFollowingLinksOut(dvd.get(), folder) : dvd->BuildFromFolder(folder.c_str());
  }
  build.plan.code = dvd->GetLastError();
  quarn::burner::GetLayoutDiagnostic(dvd.get(), &build.diagnostic);
  if (!build.plan.ok) build.failure = DescribeDiagnostic(build.diagnostic);
  quarn::burner::IDataFile* loaded = nullptr;
  if (!dvd->GetResultTree(&loaded)) loaded = nullptr;
  const quarn::Ref<quarn::burner::IDataFile> tree = quarn::Ref<quarn::burner::IDataFile>::Adopt(loaded);
  if (!upperCase) build.renames = CaseRenames(folder, tree.get());
  if (!build.renames.empty() && build.diagnostic.check != LayoutCheck::FolderUnreadable) {
    // A player finds none of these files, whatever the layout made of the folder without them.
    if (build.plan.ok) build.plan.code = quarn::burner::InvalidStructure;
    build.plan.ok = false;
    build.failure = (build.failure.empty() ? "" : build.failure + "; ") + DescribeRenames(folder, build.renames);
  }
  build.plan.message = build.failure;
  quarn::burner::IDataFile* root = nullptr;
  if (dvd->GetResultTree(&root) && root != nullptr) {
    build.root = quarn::Ref<quarn::burner::IDataFile>::Adopt(root);
    FlattenTree(root, dvd.get(), &build.plan);
    if (build.plan.ok) {
      build.plan.warnings = FindingWarnings(dvd.get(), &build.plan.playbackWarnings, &build.plan.refusingWarnings,
                                            &build.plan.warningChecks);
      PlanImage(root, &build.plan);
    }
  }
  if (build.plan.ok && layerBreakCells) {
    std::uint32_t count = 0;
    if (quarn::burner::GetLayerBreakCandidates(dvd.get(), nullptr, 0, &count) && count > 0) {
      build.cells.resize(count);
      quarn::burner::GetLayerBreakCandidates(dvd.get(), build.cells.data(), count, &count);
      build.cells.resize(std::min<std::size_t>(count, build.cells.size()));
      build.categoryBytes.resize(build.cells.size());
      quarn::burner::GetLayerBreakCellCategoryBytes(dvd.get(), build.categoryBytes.data(),
                                                    static_cast<std::uint32_t>(build.categoryBytes.size()), &count);
      if (count != build.cells.size()) build.categoryBytes.clear();
    }
  }
  return build;
}

Medium PlanMedium(const Options& options, Build* build) {
  Medium medium = Medium::Dvd5;
  if (!ParseMedium(options.media, &medium)) medium = Medium::Dvd5;
  if (!IsDualLayer(medium) || !options.planLayerBreak || !build->plan.ok || !build->plan.imageError.empty())
    return medium;
  const std::int64_t capacity =
      options.layer0Sectors > 0 ? options.layer0Sectors : static_cast<std::int64_t>(InfoOf(medium).layer0Sectors);
  Plan& plan = build->plan;
  plan.layerBreak = PlanLayerBreak(build->cells, build->categoryBytes, plan.videoTsSector, plan.backupDistance,
                                   static_cast<std::int64_t>(plan.imageBytes / kSectorSize), capacity);
  plan.layerBreak.medium = MediumName(medium);
  const std::string overflow = MediumOverflow(plan.imageBytes, medium);
  if (!overflow.empty()) {
    plan.layerBreak.found = false;
    plan.layerBreak.problem = overflow;
  }
  return medium;
}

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

void ReportFailure(const Build& build) {
  std::cerr << "videodvd: " << Printable(build.plan.folder)
            << " is not a valid DVD-Video folder: " << ErrorName(build.plan.code) << " (" << Hex(build.plan.code)
            << ")\n  " << Printable(build.failure) << "\n";
  for (const Rename& rename : build.renames) std::cerr << "    " << Printable(RenameCommand(rename)) << "\n";
}

void ReportImageRefusal(const Plan& plan) {
  std::cerr << "videodvd: " << Printable(plan.folder)
            << " cannot be written as a disc image: " << Printable(plan.imageError) << "\n";
}

void ReportWarnings(const Plan& plan) {
  for (std::size_t i = 0; i < plan.warnings.size(); ++i) {
    std::cerr << "videodvd: warning: " << Printable(plan.warnings[i]);
    if (i < plan.warningChecks.size()) std::cerr << " [" << plan.warningChecks[i] << "]";
    std::cerr << "\n";
  }
}

int Run(const Options& options) {
  const bool json = options.command == "plan" && options.json;
  // The options hold UTF-8; a narrow path on Windows would be read in the ANSI code page.
  const std::filesystem::path folder = std::filesystem::u8path(options.folder);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    const std::string reason = "cannot read folder '" + options.folder +
                               "': " + (std::filesystem::exists(folder, error) ? "not a folder" : "no such folder");
    if (json) {
      // A program reading the output always gets one object, whatever went wrong.
      Plan plan;
      plan.folder = options.folder;
      plan.code = quarn::burner::InvalidStructure;
      plan.message = reason;
      PrintJson(plan, std::cout);
    }
    std::cerr << "videodvd: " << Printable(reason) << "\n";
    return kExitUsage;
  }
  Medium medium = Medium::Dvd5;
  const bool layered = ParseMedium(options.media, &medium) && IsDualLayer(medium) && options.command != "check";
  Build build = RunBuild(options.folder, false, false, layered);
  PlanMedium(options, &build);
  const LayerBreakPlan& layerBreak = build.plan.layerBreak;
  const bool unreadable = !build.plan.ok && build.diagnostic.check == LayoutCheck::FolderUnreadable;
  if (unreadable) {
    // Which entry, and why: a dangling link, a device, a folder that may not be read.
    const std::string why = WhyFolderUnreadable(options.folder);
    build.plan.message = "cannot read folder '" + options.folder + "'" + (why.empty() ? "" : ": " + why);
  }

  if (json) {
    PrintJson(build.plan, std::cout);
    if (unreadable) return kExitUsage;
    return build.plan.ok && build.plan.imageError.empty() && layerBreak.problem.empty() ? kExitOk : kExitRefused;
  }
  if (unreadable) {
    std::cerr << "videodvd: " << Printable(build.plan.message) << "\n";
    return kExitUsage;
  }

  if (options.command == "check") {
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
    std::cout << "valid DVD-Video: " << s.titleSets << (s.titleSets == 1 ? " title set, " : " title sets, ") << s.files
              << (s.files == 1 ? " file, " : " files, ") << s.fillerSectors
              << (s.fillerSectors == 1 ? " filler sector" : " filler sectors") << "\n";
    if (options.strict && !overflow.empty()) {
      std::cerr << "videodvd: --strict: the disc fits no DVD\n";
      return kExitRefused;
    }
    if (options.strict && !build.plan.warnings.empty()) {
      std::cerr << "videodvd: --strict: "
                << (build.plan.playbackWarnings   ? "a player may not play this disc"
                    : build.plan.refusingWarnings ? "files will not start where the information files name them"
                                                  : "a backup copy or a stray file puts the disc at risk")
                << "\n";
      return kExitRefused;
    }
    return kExitOk;
  }

  if (options.command == "plan") {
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

  // map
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
    std::cerr << "videodvd: no layer break for a " << layerBreak.medium << ": " << Printable(layerBreak.problem)
              << "\n";
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace videodvd_tool
