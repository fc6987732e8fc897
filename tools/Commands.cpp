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

std::string TitleSetFile(int number, const char* suffix) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "VTS_%02d_%s", number, suffix);
  return buffer;
}

std::string TitleFiles(int titleSet) {
  return TitleSetFile(titleSet, "1.VOB") + " to " + TitleSetFile(titleSet, "9.VOB");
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

class VideoDVDHandle {
 public:
  VideoDVDHandle() : dvd_(quarn::burner::Library::CreateVideoDVD()) {}
  ~VideoDVDHandle() { dvd_->Release(); }
  VideoDVDHandle(const VideoDVDHandle&) = delete;
  VideoDVDHandle& operator=(const VideoDVDHandle&) = delete;
  quarn::burner::IVideoDVD* operator->() const { return dvd_; }
  quarn::burner::IVideoDVD* get() const { return dvd_; }

 private:
  quarn::burner::IVideoDVD* dvd_;
};

}  // namespace

std::string DescribeDiagnostic(const LayoutDiagnostic& d) {
  const std::string file = d.file;
  const std::string ifo = d.titleSet > 0 ? TitleSetFile(d.titleSet, "0.IFO") : "VIDEO_TS.IFO";
  std::string where;
  if (d.titleSet > 0)
    where = " (title set " + std::to_string(d.titleSet) +
            (d.titleSetCount > 0 ? " of " + std::to_string(d.titleSetCount) : std::string()) + ")";
  const std::string actual = std::to_string(d.actual);
  const std::string expected = std::to_string(d.expected);
  switch (d.check) {
    case LayoutCheck::None:
      return "no check failed";
    case LayoutCheck::FolderUnreadable:
      return "the folder could not be read";
    case LayoutCheck::VideoTsMissing:
      return "there is no VIDEO_TS folder in the folder (the name must be upper case)";
    case LayoutCheck::FileMissing:
      return file + " is missing or cannot be opened" + where;
    case LayoutCheck::TitleSearchTable:
      return "VIDEO_TS.IFO: its title search pointer table is cut short or holds a refused value";
    case LayoutCheck::InformationTooShort:
      return file + " is too short for its own tables" + where;
    case LayoutCheck::InformationBadValue:
      return file + " holds a field value that is not allowed" + where;
    case LayoutCheck::BackupLengthDiffers:
      return file + " is " + actual + " sectors long, but " + ifo + " is " + expected + where;
    case LayoutCheck::TitleSetCountDiffers:
      return "VIDEO_TS.IFO lists " + expected + " title sets, but its titles start at " + actual + " distinct sectors";
    case LayoutCheck::ManagerTooSmall:
      return "VIDEO_TS.IFO gives the video manager " + actual + " sectors, but its files need at least " + expected;
    case LayoutCheck::MenuNotNamed:
      return file + " exists, but " + ifo + " names no menu" + where;
    case LayoutCheck::MenuNamedButMissing:
      return ifo + " names a menu, but " + file + " is missing" + where;
    case LayoutCheck::MenuEmpty:
      return file + " holds no whole sector (" + actual + " bytes)" + where;
    case LayoutCheck::NoTitleVideo:
      return TitleSetFile(d.titleSet, "1.VOB") + " to " + TitleSetFile(d.titleSet, "9.VOB") + " hold no whole sector" +
             where;
    case LayoutCheck::FileTooLarge:
      return file + " is " + actual + " bytes, more sectors than a sector number can count (at most " + expected +
             " bytes)" + where;
    case LayoutCheck::TitleFileUnreadable:
      return file + (d.actual == 1 ? " is a folder, not a file" : " is there but cannot be read") +
             ", and no other title file holds a whole sector" + where;
    case LayoutCheck::InformationBudget:
      return file + ": its tables ask for more reading than the file can justify" + where;
    case LayoutCheck::InformationUnreadable: {
      std::string text(256, '\0');
      const std::uint32_t length = quarn::burner::SystemErrorText(static_cast<std::uint32_t>(d.actual), text.data(),
                                                                  static_cast<std::uint32_t>(text.size()));
      text.resize(length < text.size() ? length : text.size() - 1);
      if (d.actual == 0 || text.empty()) text = "its source reported a read failure";
      return file + " could not be read: " + text + where;
    }
    case LayoutCheck::TitleSetTooSmall:
      return ifo + " gives the title set " + actual + " sectors, but its files need at least " + expected + where;
  }
  return "an unknown check failed";
}

// The sentence for one finding, such as "VTS_02_0.IFO will start at sector
// 1450, VIDEO_TS.IFO names 1447", with the file that shifts it where the
// library names one.
std::string DescribeFinding(const quarn::burner::LayoutFinding& f) {
  using quarn::burner::FindingKind;
  const std::string item = std::to_string(f.item);
  const std::string actual = std::to_string(f.actual);
  const std::string expected = std::to_string(f.expected);
  switch (f.kind) {
    case FindingKind::FileMoved: {
      std::string sentence =
          std::string(f.file) + " will start at sector " + actual + ", " + f.namedBy + " names " + expected;
      if (f.cause[0] != '\0')
        sentence += " (" + std::string(f.cause) + " is " + std::to_string(f.causeBytes) +
                    " bytes, not a whole number of sectors)";
      return sentence;
    }
    case FindingKind::TitleSetUnknown:
      return "title " + item + " of VIDEO_TS.IFO names title set " + actual + ", but the disc has " + expected +
             (f.expected == 1 ? " title set" : " title sets");
    case FindingKind::TitleSetElsewhere:
      return "title " + item + " of VIDEO_TS.IFO names title set " + std::to_string(f.titleSet) + " at sector " +
             actual + ", but " + f.file + " lies at sector " + expected;
    case FindingKind::CellOutsideVideo:
    case FindingKind::VobuOutsideVideo: {
      const bool menu = f.cause[0] != '\0';
      return (f.kind == FindingKind::CellOutsideVideo ? "cell " : "VOBU ") + item + " of " + f.file +
             (menu ? "'s menu" : "") + (f.kind == FindingKind::CellOutsideVideo ? " ends" : " starts") + " at sector " +
             actual + (menu ? " of the menu video, but " : " of the title video, but ") +
             (menu ? std::string(f.cause) + " holds " : TitleFiles(f.titleSet) + " hold ") + expected + " sectors";
    }
    case FindingKind::TitleFileUnreadable:
      return std::string(f.file) + (f.actual == 1 ? " is a folder, not a file" : " is there but cannot be read") +
             "; the title files after it move into its place";
    case FindingKind::AmbiguousName:
      return std::string(f.file) + " in VIDEO_TS is no DVD-Video file, but disc readers can take it for " + f.cause +
             " (they ignore case and cut names to 8 + 3 characters)";
    case FindingKind::MenuEmpty:
      return std::string(f.file) + " holds no whole sector (" + actual + " bytes), but " + f.namedBy + " names a menu";
    case FindingKind::BackupDiffers:
      if (f.item == 0)
        return std::string(f.file) + " is " + actual + " bytes, " + f.namedBy + " " + expected +
               ": a player that falls back on the backup copy reads another disc";
      return std::string(f.file) + " differs from " + f.namedBy + " from byte " + std::to_string(f.item - 1) +
             ": a player that falls back on the backup copy reads another disc";
    case FindingKind::BackupSharesBlock:
      return std::string(f.namedBy) + " and " + f.file + " share the 16-sector block at sector " + expected +
             ": one damaged block loses both copies";
    case FindingKind::NoNavigationPack: {
      const std::string map =
          std::string(f.file) + "'s " + (f.cause[0] != '\0' ? "menu" : "title") + " VOBU address map";
      if (f.item == 0) return actual + " more entries of " + map + " miss their navigation packs";
      return "entry " + item + " of " + map + " names sector " + actual + ", which holds no navigation pack";
    }
    case FindingKind::StrayTitleSetFile:
      return std::string(f.file) + " in VIDEO_TS belongs to title set " + actual + ", but VIDEO_TS.IFO lists " +
             expected + (f.expected == 1 ? " title set" : " title sets");
  }
  return "an unknown finding";
}

Build RunBuild(const std::string& folder, bool followLinksOut, bool upperCase, bool layerBreakCells) {
  Build build;
  build.plan.folder = folder;
  VideoDVDHandle dvd;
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

std::string CandidateJson(const BreakCandidate& c) {
  return "{\"title_set\": " + std::to_string(c.cell.titleSet) + ", \"title\": " + std::to_string(c.cell.title) +
         ", \"chapter\": " + std::to_string(c.cell.chapter) + ", \"cell\": " + std::to_string(c.cell.cell) +
         ", \"start_ms\": " + std::to_string(c.cell.startMilliseconds) +
         ", \"time\": " + JsonString(PlaybackTime(c.cell.startMilliseconds)) +
         ", \"cell_sector\": " + std::to_string(c.cell.sector) +
         ", \"category_byte\": " + std::to_string(c.categoryByte) + ", \"flags\": " + FlagNames(c.cell.flags) +
         ", \"preferred\": " + (c.cell.preferred ? "true" : "false") + ", \"shift\": " + std::to_string(c.shift) +
         ", \"break_sector\": " + std::to_string(c.breakSector) +
         ", \"layer1_sectors\": " + std::to_string(c.layer1Sectors) +
         ", \"usable\": " + (c.refusal.empty() ? "true" : "false") +
         ", \"refusal\": " + (c.refusal.empty() ? "null" : JsonString(c.refusal)) + "}";
}

// The "layer_break" member of plan --json on dual-layer media.
void PrintLayerBreakJson(const LayerBreakPlan& lb, std::ostream& out) {
  const bool chosen = lb.found && !lb.fitsOneLayer;
  out << ", \"layer_break\": {\"medium\": " << JsonString(lb.medium) << ", \"layer0_capacity\": " << lb.layer0Capacity
      << ", \"image_sectors\": " << lb.imageSectors << ", \"video_ts_sector\": " << lb.videoTsSector
      << ", \"fits_one_layer\": " << (lb.fitsOneLayer ? "true" : "false") << ", \"chosen\": ";
  if (chosen) {
    const BreakCandidate& c = lb.candidates[lb.chosen];
    out << "{\"candidate\": " << lb.chosen << ", \"break_sector\": " << c.breakSector << ", \"shift\": " << c.shift
        << ", \"layer0_sectors\": " << c.breakSector << ", \"layer1_sectors\": " << c.layer1Sectors
        << ", \"why\": " << JsonString(WhyChosen(c)) << "}";
  } else {
    out << "null";
  }
  out << ", \"problem\": " << (lb.problem.empty() ? "null" : JsonString(lb.problem)) << ", \"candidates\": [";
  for (std::size_t i = 0; i < lb.candidates.size(); ++i) out << (i ? ", " : "") << CandidateJson(lb.candidates[i]);
  out << "]}";
}

// The layer-break part of plan's text on dual-layer media.
void PrintLayerBreak(const LayerBreakPlan& lb, std::ostream& out) {
  out << "\nLayer break on a " << lb.medium << " (layer 0 holds " << Thousands(lb.layer0Capacity)
      << " sectors), image of " << Thousands(lb.imageSectors) << " sectors:\n";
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
  out << "  break at sector " << Thousands(c.breakSector) << " of the image: " << DescribeCell(c.cell) << "\n"
      << "  (the cell starts " << Thousands(c.cell.sector) << " sectors after VIDEO_TS.IFO)\n"
      << "  why: " << WhyChosen(c) << "\n"
      << "  VIDEO_TS moves " << c.shift << (c.shift == 1 ? " sector" : " sectors")
      << " later in the image, so that the cell starts a 16-sector block\n"
      << "  layer 0: " << Thousands(c.breakSector) << " sectors, layer 1: " << Thousands(c.layer1Sectors)
      << " sectors\n";
  const std::vector<std::size_t> ranked = RankedCandidates(lb);
  out << "  best candidates (" << ranked.size() << " of " << lb.candidates.size() << " cells usable):\n"
      << "      sector    layer 1  shift  cell\n";
  for (std::size_t i = 0; i < ranked.size() && i < kShownCandidates; ++i) {
    const BreakCandidate& r = lb.candidates[ranked[i]];
    out << "  " << std::setw(10) << Thousands(r.breakSector) << " " << std::setw(10) << Thousands(r.layer1Sectors)
        << " " << std::setw(6) << r.shift << "  " << DescribeCell(r.cell) << (r.cell.preferred ? "" : " (seamless)")
        << "\n";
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
