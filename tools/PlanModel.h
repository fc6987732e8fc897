// The tool's view of one build: the result tree flattened in pre-order, with
// the sector arithmetic a person or a program wants to see. Built from the
// library's result tree (Plan.cpp) and rendered as text, JSON or SVG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/burner/Sector.h"
#include "quarn/burner/VideoDVDError.h"
#include "tools/DualLayer.h"

namespace videodvd_tool {

using quarn::burner::ErrorName;
constexpr std::uint64_t kSectorSize = quarn::burner::kSectorSize;

enum class ItemKind { Folder, File, Filler };

struct PlanItem {
  ItemKind kind = ItemKind::File;
  std::string path;  // "/VIDEO_TS/VTS_01_1.VOB"; empty for a filler
  std::string name;  // last component; empty for a filler
  int depth = 0;     // 0 for the root
  std::uint64_t bytes = 0;
  std::uint64_t sectors = 0;  // whole sectors the item occupies when written (bytes rounded up)
  bool hasStart = false;      // only items directly in VIDEO_TS have a start
  std::int64_t start = 0;     // sectors from the first sector of VIDEO_TS.IFO (negative before it)
};

struct Plan {
  std::string folder;
  bool ok = false;
  std::uint32_t code = 0;
  std::vector<PlanItem> items;
  // What the layout accepted beyond the library's default answer, one
  // sentence each: a menu laid out without its menu file.
  std::vector<std::string> notes;
  std::vector<std::string> warnings;
  std::vector<std::string> warningChecks;  // the library's check name of each warning, where it has one
  bool playbackWarnings = false;           // a warning says more than that a file moves
  // A warning keeps image and size from writing without --force: every one
  // but the library's warnings that leave each file where its information
  // files put it (backup-block, stray-title-set-file: risks, told but written).
  bool refusingWarnings = false;
  std::string message;               // why the folder was refused; empty when it was not
  std::uint64_t imageBytes = 0;      // the size of its image, planned without writing it
  std::string imageError;            // why the image writer refuses the laid-out tree; empty when it does not
  std::int64_t videoTsSector = -1;   // VIDEO_TS.IFO's first sector in the planned image; -1: unknown
  std::int64_t backupDistance = -1;  // sectors from VIDEO_TS.IFO to VIDEO_TS.BUP in it; -1: no BUP
  LayerBreakPlan layerBreak;         // on dual-layer media (plan, map, image --media dvd+r-dl ...)
};

// Sectors a byte length occupies when written.
inline std::uint64_t WholeSectors(std::uint64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

}  // namespace videodvd_tool
