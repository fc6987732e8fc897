// What the commands share: the build of a folder (check, plan, map, image and
// size), and what image and size decide alike before a byte is written.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/ReferenceCounted.h"
#include "tools/Commands.h"
#include "tools/Folder.h"
#include "tools/Media.h"
#include "tools/PlanModel.h"

namespace videodvd_tool {

// One build of a folder: the tool's plan of the result tree, the library's
// diagnostic, and the result tree itself (when the library gave one).
struct Build {
  Plan plan;
  quarn::burner::LayoutDiagnostic diagnostic{};
  std::string failure;  // the sentence for a refused folder
  // Reading a video file failed where the layout read it (the library's
  // VideoUnreadable finding): the build is not ok, and `failure` says which
  // file, where and why.
  bool readFailed = false;
  quarn::Ref<quarn::burner::IDataFile> root;
  // The data-disc object that planned the image of `root` (PlanImage): it
  // keeps the plan, which the image command writes through it.
  quarn::Ref<quarn::burner::IDataDisc> disc;
  std::vector<Rename> renames;  // what gives the names their required case; empty when they have it
  // The tree paths left out of the folder as the output file ("/VIDEO_TS/old.iso").
  std::vector<std::string> leftOut;
  // Why the pathspecs give no tree, naming the pathspec (RunBuild with pathspecs); "" otherwise.
  std::string treeProblem;
  // The tree paths of the files that do not belong on the disc (JunkFiles),
  // and whether the build left them out (--exclude-junk).
  std::vector<std::string> junk;
  bool junkLeftOut = false;
  // The layer-break candidates of the build and their category bytes, when asked for.
  std::vector<quarn::burner::LayerBreakCandidate> cells;
  std::vector<std::int64_t> categoryBytes;
  // The video sectors the layout read to look at the navigation packs (one per VOBU start).
  std::uint64_t navigationPacks = 0;
};

// Why the folder argument names no folder: "cannot read folder 'X': no such
// folder" (or "not a folder"); "" when it names one. Only the argument is
// tested, so that a command can say so before the library loads anything.
std::string FolderArgumentProblem(const std::string& folder);

// Lays out `folder` with the library and checks the placement of a successful
// build; `followLinksOut` follows symbolic links out of the folder too.
// `upperCase` lays it out under the upper-case DVD-Video names (image
// --uppercase); without it, names that differ from those only in case refuse
// the folder, the renames named.
// `layerBreakCells` also keeps the build's layer-break candidates.
// `output`, the file the command writes, is left out of the folder (see
// LoadFolderTree; the tree paths into build.leftOut), unless that would leave
// a DVD-Video file of VIDEO_TS out: then the folder is laid out whole, and the
// writer refuses to replace that file.
// With `pathspecs`, the tree is assembled from them (BuildGraftedTree) instead
// of loaded from `folder`, which then only names them; a tree they cannot give
// leaves build.treeProblem set and nothing built. `excludeJunk` leaves the
// files that do not belong on the disc out (JunkFiles); either way their tree
// paths go into build.junk.
Build RunBuild(const std::string& folder, bool followLinksOut = false, bool upperCase = false,
               bool layerBreakCells = false, const std::string& output = "", const GraftSources* pathspecs = nullptr,
               bool excludeJunk = false);
// Plans the image of a laid-out tree without writing it: its size, where
// VIDEO_TS.IFO and VIDEO_TS.BUP lie in it, or the image writer's sentence
// refusing it, into `plan`. Returns the data-disc object that planned it.
quarn::Ref<quarn::burner::IDataDisc> PlanImage(quarn::burner::IDataFile* root, Plan* plan);
// The medium of options.media, and for a dual-layer one the layer break of a
// successful build into build->plan.layerBreak (from the cells RunBuild kept).
Medium PlanMedium(const Options& options, Build* build);

// The library's sentence that tells a person which file and which check
// refused a build, such as "VTS_01_0.BUP is 12 sectors long, but VTS_01_0.IFO
// is 13 (title set 1 of 2)".
std::string DescribeDiagnostic(const quarn::burner::LayoutDiagnostic& diagnostic);
// The library's sentence for one finding of a build, such as "VTS_02_0.IFO
// will start at sector 1450, VIDEO_TS.IFO names 1447".
std::string DescribeFinding(const quarn::burner::LayoutFinding& finding);

// check, plan and map: the build of the folder argument with the medium's
// layer break (`layerBreak` false asks for none, as check does), without the
// output file (map -o) in it. `unreadable`
// is set when the library could not load the folder; plan.message then says
// which entry and why.
// `unreadable` is set too when reading a file of the folder failed (the
// system's reason in plan.message).
Build BuildFolderArgument(const Options& options, bool layerBreak, bool* unreadable);
// Whether the build failed because the folder, or reading one of its files,
// failed (a status of 2), not because the library refused what it read.
bool SourceUnreadable(const Build& build);
// "cannot read folder 'X': ..." for a build that could not read the folder or
// one of its files: which entry and why, or which file and the system's reason.
std::string UnreadableFolderText(const Options& options, const Build& build);

// plan and map, after what they show: kExitRefused with the reason on `err`
// when image would not write the folder without --force (the placement
// warnings, an image larger than a single-layer medium) or at all.
int ForceRefusal(const Options& options, const Plan& plan, std::ostream& err);

// The lines of `messages` (what a command wrote on stderr) that say why it
// refused, not its warnings or notes, without the tool's name: the "message"
// of a JSON object; "" when none does.
std::string RefusalMessage(const std::string& messages);

// "videodvd: FOLDER is not a valid DVD-Video folder: NAME (CODE)" and the sentence, on stderr.
void ReportFailure(const Build& build);
// "videodvd: FOLDER cannot be written as a disc image: SENTENCE", on stderr.
void ReportImageRefusal(const Plan& plan);
// One "videodvd: note: ..." line per note of the layout (a menu laid out
// without its menu file), then one "videodvd: warning: ..." line per placement
// warning, on stderr.
void ReportWarnings(const Plan& plan);
// One "videodvd: note: left out ..." line per entry of build.leftOut, on stderr.
void ReportLeftOut(const Build& build, const std::string& output);
// The one line naming build.junk, on stderr: a warning, or the note that
// --exclude-junk left them out; nothing when there are none.
// The files of build.junk in one warning, naming `leaveOut` as the option that leaves them out.
void ReportJunk(const Build& build, std::ostream& err = std::cerr, const std::string& leaveOut = "--exclude-junk");

// What image and size decide before a byte is written, and what image writes from.
struct PreparedImage {
  Build build;
  std::string label;
  std::int64_t timestamp = -1;
  std::uint64_t bytes = 0;           // the image to write, its shift of VIDEO_TS included
  std::int64_t breakCandidate = -1;  // the layer break's candidate in build.plan.layerBreak; -1: no break
};

// What image and size decide alike before a byte is written: the folder, the
// layout, the placement warnings (refused unless --force), the image writer's
// own refusal, the medium, the layer break. kExitOk when the image may be
// written; else the status, the reason already on `err` (stderr unless told).
// check decides with it too, so that it calls valid what image writes.
int PrepareImage(const Options& options, PreparedImage* prepared, std::ostream& err = std::cerr);

}  // namespace videodvd_tool
