// The sentences the tool itself writes on stderr about a build, an image and
// its layer break, each a whole line (or lines) with its newline. They render
// what the commands decided, from plain records, and decide nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutOptions.h"
#include "tools/DualLayer.h"
#include "tools/Folder.h"
#include "tools/PlanModel.h"

namespace videodvd_tool {

// "videodvd: FOLDER is not a valid DVD-Video folder: NAME (CODE)", the
// sentence `failure` below it, and one "mv ..." line per rename.
std::string FailureText(const Plan& plan, const std::string& failure, const std::vector<Rename>& renames);
// "videodvd: FOLDER cannot be written as a disc image: SENTENCE".
std::string ImageRefusalText(const Plan& plan);
// "VIDEO_TS.IFO names a menu with no video (its program chains hold no
// cells); laid out without VIDEO_TS.VOB": a menu the layout accepted without
// its menu file.
std::string MenuWithoutVideoText(const quarn::burner::MenuWithoutVideo& menu);
// One "videodvd: note: SENTENCE" line per note of `plan`.
std::string NoteLines(const Plan& plan);
// One "videodvd: warning: SENTENCE [check]" line per placement warning.
std::string WarningLines(const Plan& plan);

// check's result: "valid DVD-Video: 2 title sets, 11 files, 3 filler sectors".
std::string CheckSummaryText(int titleSets, int files, std::uint64_t fillerSectors);
// check --strict refusing the warnings of `plan`: what they put at risk.
std::string StrictWarningsText(const Plan& plan);
// image and size refusing the placement warnings of `plan` without --force;
// `check` refuses the folder for them instead.
std::string PlacementRefusalText(const Plan& plan, bool check = false);

// "videodvd: no layer break for a DVD+R DL: PROBLEM" (plan and map).
std::string NoBreakText(const LayerBreakPlan& layerBreak);
// image and size without --force on a medium where no break fits; `image`
// names the image not written, else the refusal.
std::string NoBreakRefusalText(const LayerBreakPlan& layerBreak, bool image);
// The same, written all the same with --force.
std::string NoBreakWarningText(const LayerBreakPlan& layerBreak);
// The note that an image fitting layer 0 gets no break (and that
// --non-seamless-break, when `nonSeamlessBreak`, changes nothing).
std::string FitsOneLayerText(const LayerBreakPlan& layerBreak, bool nonSeamlessBreak);
// --layer-break SECTOR refused: the nearest usable sectors of `verdict`, or
// why none is usable anywhere.
std::string BreakSectorRefusalText(const LayerBreakPlan& layerBreak, std::int64_t sector,
                                   const quarn::burner::LayerBreakSectorVerdict& verdict);

// "videodvd: cannot write 'standard output': The destination "standard
// output" holds the bytes of "TREE PATH"; ...": the library's refusal of such
// a destination, for standard output, which the library does not see.
std::string StandardOutputIsSourceText(const std::string& treePath);
// "videodvd: note: left out /VIDEO_TS/old.iso: it is the output file
// 'dvd/VIDEO_TS/old.iso'": a file of the folder that is the file written
// (under its own name or another) is no part of what is made from the folder.
std::string LeftOutText(const std::string& treePath, const std::string& output);
// "videodvd: warning: 2 files do not belong on a DVD-Video disc: /Thumbs.db,
// /VIDEO_TS/dvdauthor.xml (--exclude-junk leaves them out)", `leaveOut` naming
// the option that leaves them out on the command line at hand, or with
// `leftOut` "videodvd: note: left out 2 files that do not belong on a
// DVD-Video disc: ..."; "" when `junk` is empty.
std::string JunkText(const std::vector<std::string>& junk, bool leftOut,
                     const std::string& leaveOut = "--exclude-junk");
// "videodvd: wrote FILE (N bytes, N sectors, label LABEL)".
std::string ImageWrittenText(const std::string& shown, std::uint64_t bytes, const std::string& label);
// "videodvd: layer break at sector N: CELL; layer 0 N sectors, layer 1 N sectors of a MEDIUM (layer 0 holds N)".
std::string LayerBreakWrittenText(const LayerBreakPlan& layerBreak, const BreakCandidate& cut, std::int64_t breakSector,
                                  std::int64_t imageSectors, bool nonSeamlessBreak);
// "videodvd: cannot write 'standard output': Writing "standard output" stopped
// after 1,048,576 of 3,014,656 bytes: the image is incomplete (Broken pipe)":
// what reached standard output when it took no more, and the system's reason.
std::string StandardOutputStoppedText(std::uint64_t written, std::uint64_t total, const std::string& why);
// "growisofs -dvd-compat -use-the-force-luke=break:N -Z /dev/dvd=FILE.iso";
// `output` "-" burns standard input, told its size with
// "-use-the-force-luke=tracksize:SECTORS" (`imageSectors`); `breakSector` 0
// gives no break.
std::string BurnCommand(const std::string& output, std::int64_t breakSector, std::int64_t imageSectors);

}  // namespace videodvd_tool
