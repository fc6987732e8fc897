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

namespace videodvd_tool {

struct VerifyFinding {
  bool error = true;     // false: a warning
  std::string check;     // "placement", "backup-differs", ... (the reader's own words for its checks)
  std::string file;      // the image path concerned, "" when none
  std::int64_t expected = -1;
  std::int64_t actual = -1;
  std::string text;      // one sentence with the numbers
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

struct VerifyReport {
  std::string image;
  bool readable = false;        // false: the image could not be read at all
  std::string failure;          // why, when it could not
  std::vector<std::string> fileSystems;  // "UDF", "ISO 9660", "Joliet"
  std::int64_t imageSectors = 0;
  std::int64_t volumeSectors = -1;
  std::vector<std::string> checked;  // what was checked, one phrase each
  std::vector<VerifyFinding> findings;
  std::vector<VerifyFile> files;
  std::uint64_t bytesRead = 0;  // from the image
  std::uint64_t errors() const;
  std::uint64_t warnings() const;
};

// Reads and checks the image at `image`; with `against` not empty, also
// compares every file with the folder `against` (the folder that holds
// VIDEO_TS, or VIDEO_TS itself).
VerifyReport VerifyImage(const std::string& image, const std::string& against);

// The report as a person reads it, and as one JSON object.
std::string RenderVerifyReport(const VerifyReport& report);
std::string RenderVerifyJson(const VerifyReport& report);

// verify IMAGE [--against FOLDER] [--json] [--strict]: 0 when the image has no
// error (with `strict`, no warning either), 1 when it has, 2 when it cannot be read.
int RunVerify(const std::string& image, const std::string& against, bool json, bool strict);

}  // namespace videodvd_tool
