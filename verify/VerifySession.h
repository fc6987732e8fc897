// The state of one verification: the image being read, the report being
// written, and the progress reports. Every check of this folder writes into a
// session through Add and reads the image's files through it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quarn/burner/DiscImage.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"

namespace quarn::verify {

struct Finding {
  bool error = true;  // false: a warning
  std::string check;  // the stable check name ("placement", "backup-differs", ...)
  std::string file;   // the image path concerned, "" when none
  std::int64_t expected = -1;
  std::int64_t actual = -1;
  std::string text;  // one sentence with the numbers
};

struct Extent {
  std::int64_t sector = 0;
  std::int64_t bytes = 0;
};

struct File {
  std::string path;  // "/VIDEO_TS/VTS_01_1.VOB"
  std::int64_t bytes = 0;
  std::vector<Extent> extents;
};

// What a run is asked of a dual-layer disc (ImageVerifyLayerBreakRequest, with
// its defaults filled in).
struct LayerBreakRequest {
  bool dualLayer = false;
  std::string medium = "DVD+R DL";
  std::int64_t layer0Capacity = 0;  // 0: a DVD+R DL's
  std::int64_t layerBreak = -1;
};

// What a run judged of the layer break (ImageVerifyLayerBreak).
struct LayerBreakResult {
  bool judged = false;
  std::string medium;
  std::int64_t layer0Capacity = 0;
  std::int64_t given = -1;
  bool givenUsable = false;
  std::vector<burner::ImageVerifyBreakCell> usable;  // best first
};

struct Report {
  std::uint32_t fileSystems = 0;             // kDiscFileSystem bits
  std::vector<std::string> fileSystemNames;  // "UDF", "ISO 9660", "Joliet"
  std::int64_t imageSectors = 0;
  std::int64_t volumeSectors = -1;
  std::vector<std::string> checked;  // what was checked, one phrase each
  std::vector<Finding> findings;
  std::vector<File> files;
  LayerBreakResult layerBreak;
  std::uint64_t bytesRead = 0;
  std::set<std::int64_t> unreadable;  // image sectors told as "read-error" findings, each once
  std::uint32_t imageFindings = 0;    // the image reader's findings taken into `findings` so far
  // The cells of the titles as the image's information files give them, each
  // with where its category byte lies in its VTS_nn_0.IFO (and .BUP).
  struct TitleCell {
    burner::LayerBreakCandidate cell{};
    std::int64_t categoryByte = -1;
  };
  std::vector<TitleCell> titleCells;
};

// What became of a read of the image's sectors.
enum class SectorRead {
  Done,
  Outside,     // some lie past the image: refused, nothing read
  Unreadable,  // the system failed the read: a "read-error" finding says where and why
};

// The check names of what could not be read: the image's sectors, and the
// files of the folder it is compared with.
constexpr const char* kReadErrorCheck = "read-error";
constexpr const char* kFolderReadErrorCheck = "against-read-error";

struct Progress {
  burner::ImageVerifyProgressCallback callback = nullptr;
  void* context = nullptr;
  void operator()(std::uint32_t phase, std::uint64_t done, std::uint64_t total, const std::string& item) const {
    if (callback != nullptr) callback(context, phase, done, total, item.c_str());
  }
};

class Session {
 public:
  Session(Report* report, burner::IDiscImage* image, const Progress& progress, const LayerBreakRequest& layerBreak = {})
      : report_(*report), image_(image), progress_(progress), layerBreak_(layerBreak) {}

  Report& report() { return report_; }
  burner::IDiscImage* image() const { return image_; }
  const Progress& progress() const { return progress_; }
  const LayerBreakRequest& layerBreakRequest() const { return layerBreak_; }

  void Add(bool error, const std::string& check, const std::string& file, std::int64_t expected, std::int64_t actual,
           const std::string& text);
  // A finding of one of the disc's rules, under the library's name and severity for `kind`.
  void Add(burner::FindingKind kind, const std::string& file, std::int64_t expected, std::int64_t actual,
           const std::string& text);
  void Checked(const std::string& phrase) { report_.checked.push_back(phrase); }

  // Takes the image reader's file systems, files and findings into the report.
  void ReadFileSystems();
  // Takes the findings the image reader added since (reading its files'
  // data past their budget) into the report.
  void ReadLateFindings();
  // The file at the image path `path`, null when the image has none.
  const File* FindFile(const std::string& path) const;
  // The first sector of a file of VIDEO_TS ("VIDEO_TS.IFO"), -1 when it has none.
  std::int64_t Start(const std::string& name) const;
  // The path of the file whose extents hold image sector `sector`, "" when none does.
  std::string FileAt(std::int64_t sector) const;
  // Reads `count` sectors from image sector `sector`. When the system fails
  // the read, the first sector of the run that cannot be read is a
  // "read-error" finding (once per sector and run) for `file`, or for the
  // file that holds it when `file` is "".
  SectorRead ReadSectors(std::int64_t sector, std::uint32_t count, std::uint8_t* buffer, const std::string& file);
  // A file's bytes (at most `limit`), read through its node in the image's
  // tree, whose stream reads each extent's own bytes and pays for them from
  // the image's budget for its files' data. Outside when that budget is spent
  // (the image's data-budget finding says so); when the stream fails
  // otherwise, read again from its extents as ReadSectors reads them, so that
  // a sector that cannot be read is told as such.
  SectorRead ReadFile(const File& file, std::int64_t limit, std::vector<std::uint8_t>* bytes);

 private:
  // The file's bytes (at most `limit`) through its stream; false when the
  // stream fails or ends early.
  bool ReadThroughStream(const File& file, std::int64_t limit, std::vector<std::uint8_t>* bytes) const;
  // True once the streams of the image have spent their budget.
  bool DataBudgetSpent() const;

  Report& report_;
  burner::IDiscImage* image_;
  Progress progress_;
  LayerBreakRequest layerBreak_;
  std::map<std::string, std::size_t> byPath_;
};

// The system's words for a code in Win32 numbering ("Input/output error" for
// 1117 on POSIX), "error <code>" when it has none.
std::string SystemReason(std::uint32_t code);
// 1234567 => "1,234,567"; a negative value counts as 0.
std::string Count(std::int64_t value);
// ASCII letters upper-cased: "vts_01_1.vob" => "VTS_01_1.VOB".
std::string AsciiUpper(const std::string& text);
// Whole sectors that hold `bytes`: 2049 => 2.
std::int64_t SectorsOf(std::int64_t bytes);
// "VIDEO_TS" for the video manager (0), "VTS_07_0" for title set 7: the stem of
// its information file and backup copy.
std::string InformationStem(std::int32_t titleSet);

}  // namespace quarn::verify
