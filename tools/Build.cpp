#include "tools/Build.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <system_error>

#include "quarn/burner/DiscRules.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/LayoutOptions.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/Sector.h"
#include "tools/Graft.h"
#include "tools/Label.h"
#include "tools/Links.h"
#include "tools/Plan.h"
#include "tools/Text.h"
#include "tools/render/Messages.h"

namespace videodvd_tool {

using quarn::burner::LayoutCheck;
using quarn::burner::LayoutDiagnostic;

namespace {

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
    const bool risk = kind == quarn::burner::FindingKind::BackupSharesBlock ||
                      kind == quarn::burner::FindingKind::StrayTitleSetFile ||
                      kind == quarn::burner::FindingKind::CommandUnknown;
    if (kind != quarn::burner::FindingKind::FileMoved && !risk) *playback = true;
    if (!risk) *refusing = true;
  }
  return warnings;
}

// The sentence of the first finding of the last build of `dvd` that tells a
// read that failed (VideoUnreadable); "" when there is none.
std::string ReadFailureFinding(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  if (!quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr) || count == 0) return {};
  std::vector<quarn::burner::LayoutFinding> findings(count);
  quarn::burner::GetLayoutFindings(dvd, findings.data(), count, &count, nullptr);
  for (std::uint32_t i = 0; i < count && i < findings.size(); ++i)
    if (findings[i].kind == quarn::burner::FindingKind::VideoUnreadable) return DescribeFinding(findings[i]);
  return {};
}

// One sentence per menu that the last build of `dvd` laid out without its menu file.
std::vector<std::string> MenuWithoutVideoNotes(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  if (!quarn::burner::GetMenusWithoutVideo(dvd, nullptr, 0, &count) || count == 0) return {};
  std::vector<quarn::burner::MenuWithoutVideo> menus(count);
  quarn::burner::GetMenusWithoutVideo(dvd, menus.data(), count, &count);
  std::vector<std::string> notes;
  for (std::uint32_t i = 0; i < count && i < menus.size(); ++i) notes.push_back(MenuWithoutVideoText(menus[i]));
  return notes;
}

// "/VIDEO_TS/VTS_01_1.VOB" => true, "/video_ts/vts_01_1.vob" => true (readers
// ignore case), "/VIDEO_TS/old.iso" => false, "/VTS_01_1.VOB" => false.
bool IsDvdVideoFilePath(const std::string& treePath) {
  const std::size_t slash = treePath.find('/', 1);
  return treePath.size() > 1 && treePath[0] == '/' && slash != std::string::npos &&
         AsciiUpper(treePath.substr(1, slash - 1)) == "VIDEO_TS" &&
         treePath.find('/', slash + 1) == std::string::npos &&
         IsDvdVideoFileName(AsciiUpper(treePath.substr(slash + 1)));
}

constexpr std::size_t kLabelCharacters = 32;  // what the ISO 9660 volume identifier holds

// The folder's own name, its letters upper-cased (UpperCase), cut to 32
// characters (not bytes: a UTF-8 sequence is never split); "DVD_VIDEO" when it
// has none.
std::string DefaultLabel(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(std::filesystem::u8path(folder), error);
  if (error) path = std::filesystem::u8path(folder);
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
  const std::string name = UpperCase(path.filename().u8string());
  std::string label;
  std::size_t characters = 0;
  for (char c : name) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (!continuation && characters++ == kLabelCharacters) break;
    label += c;
  }
  return label.empty() ? "DVD_VIDEO" : label;
}

// SOURCE_DATE_EPOCH (decimal seconds since 1970) is the image's time and the
// latest one it records, so that the same folder gives the same image; without
// it, the current time, and each file keeps its own. False with `why` set for a
// value that is no number or that the image cannot record.
bool ImageTimestamp(std::int64_t* timestamp, std::string* why) {
  *timestamp = -1;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return true;
  std::int64_t value = 0;
  for (const char* p = epoch; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') {
      *why = "SOURCE_DATE_EPOCH is not a whole number of seconds since 1970";
      return false;
    }
    value = value > (quarn::burner::kLatestImageTimestamp - 9) / 10 ? quarn::burner::kLatestImageTimestamp + 1
                                                                    : value * 10 + (*p - '0');
  }
  if (value > quarn::burner::kLatestImageTimestamp) {
    *why = "SOURCE_DATE_EPOCH " + std::string(epoch) + " lies after 2155-12-31 23:59:59 UTC (" +
           std::to_string(quarn::burner::kLatestImageTimestamp) + "), the last time ISO 9660 directory records hold";
    return false;
  }
  *timestamp = value;
  return true;
}

// Picks the layer break of a dual-layer image (options.layerBreak, or the best
// candidate), or none when the image fits layer 0 alone. kExitOk, or the
// status with the reason on stderr.
int ChooseBreak(const Options& options, PreparedImage* prepared, std::ostream& err) {
  const LayerBreakPlan& lb = prepared->build.plan.layerBreak;
  if (!lb.dualLayer) return kExitOk;
  if (options.layerBreak >= 0) {
    const quarn::burner::LayerBreakSectorVerdict given = JudgeBreakSector(lb, options.layerBreak);
    if (given.refusal != quarn::burner::kBreakSectorUsable) {
      err << BreakSectorRefusalText(lb, options.layerBreak, given);
      return kExitUsage;
    }
    prepared->breakCandidate = static_cast<std::int64_t>(given.candidate);
  } else if (lb.fitsOneLayer) {
    if (options.command != "image") return kExitOk;
    err << FitsOneLayerText(lb, options.nonSeamlessBreak);
    return kExitOk;
  } else if (!lb.problem.empty()) {
    if (!options.force) {
      err << NoBreakRefusalText(lb, options.command == "image");
      return kExitRefused;
    }
    err << NoBreakWarningText(lb);
    return kExitOk;
  } else {
    prepared->breakCandidate = static_cast<std::int64_t>(lb.chosen);
  }
  prepared->bytes +=
      static_cast<std::uint64_t>(lb.candidates[static_cast<std::size_t>(prepared->breakCandidate)].verdict.shift) *
      quarn::burner::kSectorSize;
  return kExitOk;
}

}  // namespace

std::string FolderArgumentProblem(const std::string& folder) {
  // The options hold UTF-8; a narrow path on Windows would be read in the ANSI code page.
  const std::filesystem::path path = std::filesystem::u8path(folder);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return {};
  return "cannot read folder '" + folder +
         "': " + (std::filesystem::exists(path, error) ? "not a folder" : "no such folder");
}

void ReportJunk(const Build& build, std::ostream& err, const std::string& leaveOut) {
  err << JunkText(build.junk, build.junkLeftOut, leaveOut);
}

quarn::Ref<quarn::burner::IDataDisc> PlanImage(quarn::burner::IDataFile* root, Plan* plan) {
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
  return disc;
}

std::string DescribeDiagnostic(const LayoutDiagnostic& d) {
  return LibraryText(
      [&d](char* text, std::uint32_t capacity) { return quarn::burner::DescribeLayoutDiagnostic(&d, text, capacity); });
}

std::string DescribeFinding(const quarn::burner::LayoutFinding& f) {
  return LibraryText(
      [&f](char* text, std::uint32_t capacity) { return quarn::burner::DescribeLayoutFinding(&f, text, capacity); });
}

Build RunBuild(const std::string& folder, bool followLinksOut, bool upperCase, bool layerBreakCells,
               const std::string& output, const GraftSources* pathspecs, bool excludeJunk) {
  Build build;
  build.plan.folder = folder;
  const auto dvd = quarn::Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
  // Authoring tools write menus of commands only without their menu file
  // (jump pads, a first-play menu that jumps to a title); players play them.
  quarn::burner::SetLayoutOptions(dvd.get(), quarn::burner::kLayoutAcceptMenuWithoutVideo);
  const auto load = [&](const std::string& leaveOut) {
    if (pathspecs == nullptr) return LoadFolderTree(folder, followLinksOut, leaveOut, &build.leftOut);
    GraftedTree grafted = BuildGraftedTree(*pathspecs, followLinksOut, leaveOut);
    build.leftOut = grafted.leftOut;
    build.treeProblem = grafted.problem;
    return grafted.root;
  };
  quarn::Ref<quarn::burner::IDataFile> loaded = load(output);
  if (loaded && std::any_of(build.leftOut.begin(), build.leftOut.end(), IsDvdVideoFilePath)) {
    // Without that file the disc would be another one, and writing the output destroys it.
    loaded = load("");
  }
  if (!build.treeProblem.empty()) return build;
  if (loaded && upperCase) UseUpperCaseNames(loaded.get());
  if (loaded) {
    build.junk = JunkFiles(loaded.get(), excludeJunk);
    build.junkLeftOut = excludeJunk && !build.junk.empty();
  }
  // A folder that cannot be loaded is recorded as unreadable.
  build.plan.ok = dvd->BuildFromTree(loaded.get());
  loaded.Reset();
  build.plan.code = dvd->GetLastError();
  quarn::burner::GetLayoutDiagnostic(dvd.get(), &build.diagnostic);
  quarn::burner::GetNavigationPacksRead(dvd.get(), &build.navigationPacks);
  if (!build.plan.ok) build.failure = DescribeDiagnostic(build.diagnostic);
  // What could not be read was not judged: the folder is neither valid nor refused.
  const std::string readFailure = build.plan.ok ? ReadFailureFinding(dvd.get()) : "";
  if (!readFailure.empty()) {
    build.plan.ok = false;
    build.readFailed = true;
    build.failure = readFailure;
  }
  quarn::burner::IDataFile* result = nullptr;
  if (!dvd->GetResultTree(&result)) result = nullptr;
  const quarn::Ref<quarn::burner::IDataFile> tree = quarn::Ref<quarn::burner::IDataFile>::Adopt(result);
  // Names of a grafted tree are its pathspecs' choice: no folder on disk to rename.
  if (!upperCase && pathspecs == nullptr) build.renames = CaseRenames(folder, tree.get());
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
      build.plan.notes = MenuWithoutVideoNotes(dvd.get());
      build.plan.warnings = FindingWarnings(dvd.get(), &build.plan.playbackWarnings, &build.plan.refusingWarnings,
                                            &build.plan.warningChecks);
      build.disc = PlanImage(root, &build.plan);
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

Build BuildFolderArgument(const Options& options, bool layerBreak, bool* unreadable) {
  Medium medium = Medium::Dvd5;
  const bool layered = layerBreak && ParseMedium(options.media, &medium) && IsDualLayer(medium);
  Build build = RunBuild(options.folder, options.followLinks, options.upperCase, layered,
                         options.output == "-" ? "" : options.output, nullptr, options.excludeJunk);
  PlanMedium(options, &build);
  *unreadable = SourceUnreadable(build);
  if (*unreadable) build.plan.message = UnreadableFolderText(options, build);
  return build;
}

bool SourceUnreadable(const Build& build) {
  const LayoutCheck check = build.diagnostic.check;
  return build.readFailed ||
         (!build.plan.ok && (check == LayoutCheck::FolderUnreadable || check == LayoutCheck::InformationUnreadable));
}

std::string UnreadableFolderText(const Options& options, const Build& build) {
  // A file whose reading failed: the library's sentence names it and gives the system's reason.
  if (build.diagnostic.check != LayoutCheck::FolderUnreadable)
    return "cannot read folder '" + options.folder + "': " + build.failure;
  // Which entry, and why: a dangling link, a device, a folder that may not be read.
  const std::string why = WhyFolderUnreadable(options.folder, options.followLinks);
  return "cannot read folder '" + options.folder + "'" + (why.empty() ? "" : ": " + why);
}

std::string RefusalMessage(const std::string& messages) {
  std::istringstream lines(messages);
  std::string line;
  std::string refusal;
  const std::string prefix = "videodvd: ";
  while (std::getline(lines, line)) {
    if (line.rfind(prefix + "warning: ", 0) == 0 || line.rfind(prefix + "note: ", 0) == 0) continue;
    if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
    refusal += (refusal.empty() ? "" : "\n") + line;
  }
  return refusal;
}

int ForceRefusal(const Options& options, const Plan& plan, std::ostream& err) {
  if (!plan.ok) return kExitRefused;
  if (!plan.imageError.empty()) {
    if (options.command == "map") err << ImageRefusalText(plan);
    return kExitRefused;
  }
  if (plan.refusingWarnings) {
    err << PlacementRefusalText(plan, true);
    return kExitRefused;
  }
  Medium medium = Medium::Dvd5;
  ParseMedium(options.media, &medium);
  // On a dual-layer medium the layer break's problem says so already.
  const std::string overflow = MediumOverflow(plan.imageBytes, medium);
  if (!overflow.empty() && !IsDualLayer(medium)) {
    err << "videodvd: refused: " << overflow << " (image --force writes it all the same; --media dvd+r-dl for a "
        << "dual-layer disc)\n";
    return kExitRefused;
  }
  return kExitOk;
}

void ReportFailure(const Build& build) { std::cerr << FailureText(build.plan, build.failure, build.renames); }

void ReportImageRefusal(const Plan& plan) { std::cerr << ImageRefusalText(plan); }

void ReportWarnings(const Plan& plan) { std::cerr << NoteLines(plan) << WarningLines(plan); }

void ReportLeftOut(const Build& build, const std::string& output) {
  for (const std::string& path : build.leftOut) std::cerr << LeftOutText(path, output);
}

int PrepareImage(const Options& options, PreparedImage* prepared, std::ostream& err) {
  const std::string problem = options.pathspecs ? std::string() : FolderArgumentProblem(options.folder);
  if (!problem.empty()) {
    err << "videodvd: " << Printable(problem) << "\n";
    return kExitUsage;
  }
  std::string timestampProblem;
  if (!ImageTimestamp(&prepared->timestamp, &timestampProblem)) {
    err << "videodvd: " << Printable(timestampProblem) << "\n";
    return kExitUsage;
  }

  Medium medium = Medium::Dvd5;
  ParseMedium(options.media, &medium);
  prepared->build =
      RunBuild(options.folder, options.followLinks, options.upperCase, IsDualLayer(medium) && options.planLayerBreak,
               options.output == "-" ? "" : options.output, options.pathspecs.get(), options.excludeJunk);
  const Build& build = prepared->build;
  if (!build.treeProblem.empty()) {
    err << "videodvd mkisofs: " << Printable(build.treeProblem) << "\n";
    return kExitUsage;
  }
  for (const std::string& path : build.leftOut) err << LeftOutText(path, options.output);
  // genisoimage's command line leaves names out with -m.
  ReportJunk(build, err, options.mkisofsFront ? "-m NAME" : "--exclude-junk");
  if (SourceUnreadable(build)) {
    err << "videodvd: " << Printable(UnreadableFolderText(options, build)) << "\n";
    return kExitUsage;
  }
  if (!build.plan.ok) {
    err << FailureText(build.plan, build.failure, build.renames);
    return kExitRefused;
  }
  err << NoteLines(build.plan) << WarningLines(build.plan);
  if (build.plan.refusingWarnings && !options.force) {
    err << PlacementRefusalText(build.plan, options.command == "check");
    return kExitRefused;
  }
  if (!build.root) {
    err << "videodvd: the library gave no result tree for '" << Printable(options.folder) << "'\n";
    return kExitUsage;
  }
  prepared->label = options.label.empty() ? DefaultLabel(options.folder) : options.label;

  // The size is known from the plan before a byte is written: a fabricated
  // information file can ask for a terabyte of filler, which must not fill the disk.
  // The build planned it already (the label does not change the size).
  PlanMedium(options, &prepared->build);
  prepared->bytes = build.plan.imageBytes;
  // The tree holds what the image cannot record (a file of 4 GiB): the folder
  // is refused as an image of it, as it would be on any medium.
  if (!build.plan.imageError.empty()) {
    if (options.command == "check") {
      err << ImageRefusalText(build.plan);
      return kExitRefused;
    }
    const std::string what =
        options.output.empty() ? "an image of '" + options.folder + "'" : "'" + options.output + "'";
    err << "videodvd: cannot write " << Printable(what) << ": " << Printable(build.plan.imageError) << "\n";
    return kExitRefused;
  }
  const std::string overflow = MediumOverflow(prepared->bytes, medium);
  if (!overflow.empty() && !options.force && options.command == "check") {
    err << "videodvd: refused: " << overflow << " (image --force writes it all the same"
        << (IsDualLayer(medium) ? "" : "; --media dvd+r-dl for a dual-layer disc") << ")\n";
    return kExitRefused;
  }
  if (!overflow.empty() && !options.force) {
    err << "videodvd: no image written: " << overflow << " (--force writes it all the same"
        << (IsDualLayer(medium) ? "" : "; --media dvd+r-dl for a dual-layer disc") << ")\n";
    return kExitRefused;
  }
  if (!overflow.empty()) {
    err << "videodvd: warning: " << overflow << "\n";
    return kExitOk;
  }
  return ChooseBreak(options, prepared, err);
}

}  // namespace videodvd_tool
