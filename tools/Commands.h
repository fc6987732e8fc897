// The tool's commands over the public interface of the two libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/ReferenceCounted.h"
#include "tools/Folder.h"
#include "tools/Media.h"
#include "tools/PlanModel.h"

namespace videodvd_tool {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// How image shows its progress on stderr.
// Genisoimage: its own lines, " 12.34% done, estimate finish DATE", which front-ends parse.
enum class ProgressForm { None, Bar, Json, Genisoimage };
// The bar when stderr is a terminal, else none.
ProgressForm DefaultProgressForm();

struct Options {
  std::string command;  // "check", "plan", "map", "image", "size" or "verify"
  std::string folder;   // for verify: the image
  bool json = false;                           // plan --json, size --json
  bool bytes = false;                          // size --bytes
  bool strict = false;                         // check --strict
  std::string output;                          // map -o, image -o ("-": standard output)
  std::string label;                           // image -V; empty: made from the folder's name
  std::string media = "dvd5";                  // --media: an option of Media.h ("dvd5", "dvd+r-dl", ...)
  std::int64_t layer0Sectors = 0;              // --layer0-sectors: what layer 0 holds; 0: the medium's default
  std::int64_t layerBreak = -1;                // image --layer-break SECTOR; -1: auto, the best candidate
  bool nonSeamlessBreak = false;               // image --non-seamless-break: clear the break cell's seamless flag
  bool planLayerBreak = true;                  // false: a dual-layer medium only limits the size (the mkisofs front)
  bool force = false;                          // image --force: write although the placement check warns
  bool followLinks = false;                    // image --follow-links: follow symbolic links out of the folder
  ProgressForm progress = ProgressForm::None;  // image --progress
  bool upperCase = false;                      // image, size --uppercase: record the upper-case names
  bool genisoimageTotals = false;
  std::string against;                         // verify --against: the folder the image was made from              // mkisofs without -quiet: genisoimage's lines of totals on stderr
};

// Runs one command; returns the exit status.
int Run(const Options& options);

// Lays out options.folder, refuses it (1) when the layout fails or, without
// --force, when the placement check warns, and writes its disc image to
// options.output (2 when that fails, the file and the reason on stderr).
// options.output "-" writes the image to standard output instead, in order.
int RunImage(const Options& options);

// Decides as RunImage does (same refusals, same statuses) and prints the size of
// the image it would write on stdout: sectors, bytes with --bytes, or
// {"sectors": N, "bytes": N} with --json.
int RunSize(const Options& options);

// One build of a folder: the tool's plan of the result tree, the library's
// diagnostic, and the result tree itself (when the library gave one).
struct Build {
  Plan plan;
  quarn::burner::LayoutDiagnostic diagnostic{};
  std::string failure;  // the sentence for a refused folder
  quarn::Ref<quarn::burner::IDataFile> root;
  std::vector<Rename> renames;  // what gives the names their required case; empty when they have it
  // The layer-break candidates of the build and their category bytes, when asked for.
  std::vector<quarn::burner::LayerBreakCandidate> cells;
  std::vector<std::int64_t> categoryBytes;
};

// Lays out `folder` with the library and checks the placement of a successful
// build; `followLinksOut` follows symbolic links out of the folder too.
// `upperCase` lays it out under the upper-case DVD-Video names (image
// --uppercase); without it, names that differ from those only in case refuse
// the folder, the renames named.
// `layerBreakCells` also keeps the build's layer-break candidates.
Build RunBuild(const std::string& folder, bool followLinksOut = false, bool upperCase = false,
               bool layerBreakCells = false);
// The medium of options.media, and for a dual-layer one the layer break of a
// successful build into build->plan.layerBreak (from the cells RunBuild kept).
Medium PlanMedium(const Options& options, Build* build);
// The sentence that tells a person which file and which check refused a build,
// such as "VTS_01_0.BUP is 12 sectors long, but VTS_01_0.IFO is 13 (title set 1 of 2)".
std::string DescribeDiagnostic(const quarn::burner::LayoutDiagnostic& diagnostic);
// The sentence for one finding of a build, such as "VTS_02_0.IFO will start at
// sector 1450, VIDEO_TS.IFO names 1447".
std::string DescribeFinding(const quarn::burner::LayoutFinding& finding);

// "videodvd: FOLDER is not a valid DVD-Video folder: NAME (CODE)" and the sentence, on stderr.
void ReportFailure(const Build& build);
// "videodvd: FOLDER cannot be written as a disc image: SENTENCE", on stderr.
void ReportImageRefusal(const Plan& plan);
// One "videodvd: warning: ..." line per placement warning, on stderr.
void ReportWarnings(const Plan& plan);

}  // namespace videodvd_tool
