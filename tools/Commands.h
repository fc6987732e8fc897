// The tool's commands over the public interface of the two libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace videodvd_tool {

struct GraftSources;

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// How image and verify show their progress on stderr.
// Genisoimage: its own lines, " 12.34% done, estimate finish DATE", which front-ends parse.
enum class ProgressForm { None, Bar, Json, Genisoimage };
// The bar when stderr is a terminal, else none.
ProgressForm DefaultProgressForm();

struct Options {
  std::string command;                         // "check", "plan", "map", "image", "size" or "verify"
  std::string folder;                          // for verify: the image
  bool json = false;                           // check, plan, size and verify --json
  bool bytes = false;                          // size --bytes
  bool strict = false;                         // check --strict
  std::string output;                          // map -o, image -o ("-": standard output)
  std::string label;                           // image -V; empty: made from the folder's name
  std::string media = "dvd5";                  // --media: an option of Media.h ("dvd5", "dvd+r-dl", ...)
  bool mediaGiven = false;                     // --media was given (verify then judges the image's size)
  std::int64_t layer0Sectors = 0;              // --layer0-sectors: what layer 0 holds; 0: the medium's default
  std::int64_t layerBreak = -1;                // image, size --layer-break SECTOR; -1: auto, the best candidate
  bool nonSeamlessBreak = false;               // image --non-seamless-break: clear the break cell's seamless flag
  bool planLayerBreak = true;                  // false: a dual-layer medium only limits the size (the mkisofs front)
  bool force = false;                          // image --force: write although the placement check warns
  bool followLinks = false;                    // --follow-links: follow symbolic links out of the folder
  ProgressForm progress = ProgressForm::None;  // image, verify --progress
  bool upperCase = false;                      // --uppercase: record the upper-case names
  bool excludeJunk = false;                    // --exclude-junk: leave Thumbs.db, *.bak, ... out (JunkFiles)
  bool genisoimageTotals = false;
  bool mkisofsFront = false;  // run under genisoimage's command line (the mkisofs front)
  std::string against;  // verify --against: the folder the image was made from              // mkisofs without -quiet:
                        // genisoimage's lines of totals on stderr
  // mkisofs -A, -sysid, -publisher, -preparer, -volset: what image records beside
  // the label in the ISO 9660 and Joliet volume descriptors; empty: nothing.
  std::string applicationId;
  std::string systemId;
  std::string publisherId;
  std::string preparerId;
  std::string volumeSetId;
  int volumeSetSize = 1;         // mkisofs -volset-size: discs in the volume set
  int volumeSequenceNumber = 1;  // mkisofs -volset-seqno: which of them this one is
  // mkisofs with graft points, a path list or exclusions: the pathspecs the
  // image's tree is assembled from (Graft.h); `folder` then names them in messages.
  std::shared_ptr<const GraftSources> pathspecs;
  // burn: the drive's address, its speed in kilobytes per second (0: the
  // fastest), a test burn, the disc ejected at the end, no read back.
  std::string drive;
  std::int32_t speed = 0;
  bool dummy = false;
  bool eject = false;
  bool noVerify = false;
};

// Runs options.command; returns the exit status. One file each:
// CheckCommand.cpp, PlanCommand.cpp, MapCommand.cpp, ImageCommand.cpp,
// SizeCommand.cpp, VerifyCommand.cpp (and MkisofsCommand.cpp, Mkisofs.h).
int Run(const Options& options);

// The exit statuses are the same for every command: kExitOk, kExitRefused
// (not DVD-Video, not written without --force or at all, errors found),
// kExitUsage (usage errors, what cannot be read or written); the table is in
// the usage text (CommandLine.cpp).

// check FOLDER [--strict] [--json]: decides as image does under the same
// options (PrepareImage): 0 for a folder image writes without --force (with
// --strict, one without any warning), 1 when refused, 2 when the folder
// cannot be read; --json prints one object on every outcome.
int RunCheck(const Options& options);

// plan FOLDER [--json]: the plan table (or one JSON object, also on failure),
// with the layer break on a dual-layer medium; 0, 1 when refused, when no
// break fits or when image would refuse the folder (ForceRefusal), 2 when the
// folder cannot be read.
int RunPlan(const Options& options);

// map FOLDER -o FILE.svg: the SVG picture of the plan, written also for a
// refused folder ("-o -": to standard output); 1 as plan, 2 when it cannot be
// written.
int RunMap(const Options& options);

// Lays out options.folder, refuses it (1) when the layout fails or, without
// --force, when the placement check warns, and writes its disc image to
// options.output (2 when that fails, the file and the reason on stderr).
// options.output "-" writes the image to standard output instead, in order.
int RunImage(const Options& options);

// Decides as RunImage does (same refusals, same statuses) and prints the size of
// the image it would write on stdout: sectors, bytes with --bytes, or
// {"sectors": N, "bytes": N} with --json (with null ones, the status and the
// reason when it refuses).
int RunSize(const Options& options);

// verify IMAGE [--against FOLDER] [--json] [--strict] [--media M] [--layer0-sectors N]
// [--layer-break N]: 0 when the image has no error (with `strict`, no warning
// either), 1 when it has, 2 when it cannot be read.
int RunVerify(const Options& options);

// drives [--json]: the writers the burning library finds, as a table or one
// JSON object ({"drives": [...], "message": ...}); 0, also with none (said on
// stderr), 2 when this build burns nothing or the drives cannot be listed.
int RunDrives(const Options& options);

// burn FOLDER|IMAGE --drive ADDRESS [...]: a folder decided on as image
// decides (same refusals and statuses) and its image streamed to the drive, or
// an image file verified first (1 when it has errors, unless --force); then
// read back and compared sector by sector, and verified (1 when a sector
// differs or the verifier finds an error). 2 when the drive or the medium
// refuses before the first write, the burn fails, or this build burns nothing.
int RunBurn(const Options& options);

}  // namespace videodvd_tool
