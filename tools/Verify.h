// verify: is a disc image (or a disc, through its device file) a good
// DVD-Video disc, whoever wrote it? The image's file systems as the image
// reader of the data-disc library finds them, then the information files read
// from the image by the video-disc library, then what a standalone player
// relies on: every file at the sector its information files name, the backup
// copies equal to their information files, every VOBU address on a navigation
// pack. Optionally every file against the folder it was made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/burner/LayerBreak.h"
#include "tools/Commands.h"

namespace videodvd_tool {

struct VerifyFinding {
  bool error = true;  // false: a warning
  std::string check;  // "placement", "backup-differs", ... (the reader's own words for its checks)
  std::string file;   // the image path concerned, "" when none
  std::int64_t expected = -1;
  std::int64_t actual = -1;
  std::string text;  // one sentence with the numbers
};

struct VerifyExtent {
  std::int64_t sector = 0;
  std::int64_t bytes = 0;
};

struct VerifyFile {
  std::string path;  // "/VIDEO_TS/VTS_01_1.VOB"
  std::int64_t bytes = 0;
  std::vector<VerifyExtent> extents;
};

// A dual-layer disc's break as verify judges it for an image already written:
// only cells whose first sector lies on a 16-sector block can take it.
struct VerifyLayerBreak {
  std::string medium;               // "DVD+R DL"
  std::int64_t layer0Capacity = 0;  // sectors layer 0 holds
  std::int64_t given = -1;          // --layer-break N; -1 when none was given
  bool givenUsable = false;
  // The cells of the titles where this image may change layers, best first,
  // each with its first sector in the image: the break N.
  struct Cell {
    quarn::burner::LayerBreakCandidate cell{};
    std::int64_t breakSector = 0;
  };
  std::vector<Cell> usable;
};

struct VerifyReport {
  std::string image;
  bool readable = false;                 // false: the image could not be read at all
  std::string failure;                   // why, when it could not
  std::vector<std::string> fileSystems;  // "UDF", "ISO 9660", "Joliet"
  std::int64_t imageSectors = 0;
  std::int64_t volumeSectors = -1;
  std::vector<std::string> checked;  // what was checked, one phrase each
  std::vector<VerifyFinding> findings;
  std::vector<VerifyFile> files;
  bool dualLayer = false;  // the image needs two layers, or a break was asked about: `layerBreak` is set
  VerifyLayerBreak layerBreak;
  std::uint64_t bytesRead = 0;  // from the image
  // The findings (errors among the others) that say a sector of the image or a
  // file of the --against folder could not be read: the run checked less than
  // it was to.
  std::uint64_t readErrors = 0;
  std::uint64_t errors() const;
  std::uint64_t warnings() const;
};

// What verify is asked of a dual-layer disc: the layer-0 capacity (0: the
// medium's default) and a break to judge (-1: none). `dualLayer` judges the
// break also for an image that would fit a single layer.
struct VerifyRequest {
  std::string against;  // compare every file with this folder (holding VIDEO_TS, or VIDEO_TS itself); "": no
  bool dualLayer = false;
  std::string medium = "DVD+R DL";
  std::int64_t layer0Capacity = 0;
  std::int64_t layerBreak = -1;
  ProgressForm progress = ProgressForm::None;  // shown on stderr while the image is read
};

// Reads and checks the image at `image` as `request` asks.
VerifyReport VerifyImage(const std::string& image, const VerifyRequest& request = {});

// The report as a person reads it (render/VerifyText.h) and as one JSON object
// (render/VerifyJson.h).

}  // namespace videodvd_tool
