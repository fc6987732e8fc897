// What the image reader's parts share: the files one side of an image records,
// the findings, and the metadata reader that every file-system reader reads
// its descriptors through, with its cache and its budget.
//
// Bounded work: every reader reads its metadata through MetadataReader, which
// charges each read (cached or not) and each extent that a UDF allocation
// descriptor records (kExtentCost) against a budget proportional to the image
// (kMetadataBudgetBase plus the image's own length), and every entry against
// kMaxEntries. When either runs out, reading stops with a finding, so a hostile
// image costs at most a small multiple of its size in reads and memory.
//
// A sector the system cannot read (a scratched disc, a failing drive) is a
// "read-error" finding with the system's words, and the readers ask
// MetadataReader::Unreadable before they judge what they did not get: a
// descriptor that could not be read is not told as a missing one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datadisc/reader/ImageSource.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataFile.h"

namespace quarn::datadisc {

// Far more than any disc holds (a DVD-Video has fewer than 1000 files).
constexpr std::size_t kMaxEntries = 1000000;
// Far deeper than any disc goes; keeps the walks' stacks and paths small.
constexpr std::size_t kMaxDirectoryDepth = 1000;
// Findings kept; a hostile image could make one per entry.
constexpr std::size_t kMaxFindings = 10000;
// Metadata bytes any image may cost to read, on top of its own length.
constexpr std::uint64_t kMetadataBudgetBase = 32ull << 20;
// What each extent a UDF allocation descriptor records is charged, on top of
// the sector it was read from: an 8-byte descriptor becomes an extent that the
// reader, the stream reading its file and a verification's report each keep
// (some 100 bytes in all), and file entries may share one long chain of
// descriptors, so the sectors alone would let a small image make millions.
constexpr std::uint64_t kExtentCost = 64;

// One file or folder as one side of the image records it.
struct ReadEntry {
  std::string path;  // "/VIDEO_TS/VTS_01_1.VOB"
  std::string name;  // "VTS_01_1.VOB"
  bool isFolder = false;
  std::int64_t bytes = 0;
  // Absolute sectors, in file order; sector -1 for an extent that is allocated
  // but not recorded (it reads as zeros).
  std::vector<burner::DiscImageExtent> extents;
  std::vector<std::uint8_t> embedded;  // UDF data kept in the file entry itself
  std::int64_t modified = burner::kNoModificationTime;
  std::int32_t parent = -1;  // index of the folder holding it; -1 for the root's children
};

// The entries of one side in directory order, depth first (a folder before its contents).
struct ReadSide {
  bool found = false;
  std::vector<ReadEntry> entries;
};

struct ReadFinding {
  std::int32_t severity = burner::kDiscFindingError;
  std::string check;
  std::string file;
  std::int64_t sector = -1;
  std::int64_t expected = -1;
  std::int64_t actual = -1;
  std::string text;
};

// The findings of one Open. Each check has its severity and its sentence in one
// table (ImageReadFindings.cpp); `detail` fills the sentences that name something more.
class ReadFindings {
 public:
  void Add(const char* check, const std::string& file, std::int64_t sector, std::int64_t expected, std::int64_t actual,
           const std::string& detail = std::string());
  // As Add, but kept even past kMaxFindings (once the list is full, a list
  // holds at most kMaxFindings + 2): the one finding that says why the files
  // stopped reading.
  void AddPastLimit(const char* check, const std::string& file, std::int64_t sector, std::int64_t expected,
                    std::int64_t actual);
  const std::vector<ReadFinding>& list() const { return list_; }
  // True when a finding of `check` was kept.
  bool Has(const char* check) const;

 private:
  ReadFinding Make(const char* check, const std::string& file, std::int64_t sector, std::int64_t expected,
                   std::int64_t actual, const std::string& detail) const;

  std::vector<ReadFinding> list_;
  bool truncated_ = false;
};

// Reads the image's metadata a sector run at a time through a small cache,
// charging a budget; past the image's end or past the budget it refuses, and
// the first refusal of the budget is a finding.
class MetadataReader {
 public:
  MetadataReader(ImageSource& source, ReadFindings& findings);
  std::int64_t imageSectors() const { return imageSectors_; }
  // `count` sectors from `sector` into `out`; false when any lies past the end,
  // the read fails or the budget is spent. A sector whose read the system
  // fails is a "read-error" finding the first time it is asked for, and is
  // not read again.
  bool Read(std::int64_t sector, std::uint32_t count, std::uint8_t* out);
  // True when `sector` could not be read from the image: what should have
  // been there is unknown, not absent.
  bool Unreadable(std::int64_t sector) const { return unreadable_.count(sector) != 0; }
  // True when some sector asked for could not be read; how many.
  bool anyUnreadable() const { return !unreadable_.empty(); }
  std::size_t unreadableCount() const { return unreadable_.size(); }
  // The first sector asked for that could not be read and the system's code
  // for it; -1 and kSuccess when every read succeeded.
  std::int64_t firstUnreadable() const { return firstUnreadable_; }
  platform::ErrorCode firstReadError() const { return firstReadError_; }
  // Charges `bytes` of metadata without reading (a decoded structure too big
  // to read); false, with the finding, when the budget cannot pay.
  bool Charge(std::uint64_t bytes);
  bool spent() const { return spent_; }
  // Counts one more entry; false, with the finding once, past kMaxEntries.
  bool CountEntry();

 private:
  static constexpr std::uint32_t kChunkSectors = 16;
  static constexpr std::size_t kChunks = 64;
  const std::uint8_t* Chunk(std::int64_t index);

  ImageSource& source_;
  ReadFindings& findings_;
  std::int64_t imageSectors_;
  std::uint64_t budget_;
  std::uint64_t charged_ = 0;
  bool spent_ = false;
  std::size_t entries_ = 0;
  bool entriesFull_ = false;
  std::map<std::int64_t, std::vector<std::uint8_t>> chunks_;
  std::vector<std::int64_t> order_;  // chunk indices, oldest first
  // Sectors of read chunks that the system could not read, with its code;
  // those asked for are told once each.
  std::map<std::int64_t, platform::ErrorCode> failed_;
  std::map<std::int64_t, platform::ErrorCode> unreadable_;
  std::int64_t firstUnreadable_ = -1;
  platform::ErrorCode firstReadError_ = platform::kSuccess;
};

// A UDF or ISO 9660 recording time as seconds since 1970 UTC; false when the
// fields do not name a time.
bool UdfTime(const std::uint8_t* timestamp, std::int64_t* seconds);
bool IsoRecordTime(const std::uint8_t* recorded, std::int64_t* seconds);

}  // namespace quarn::datadisc
