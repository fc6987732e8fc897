// The plan of one disc image: what every sector will hold, decided before a
// byte is written and without touching the disk or the clock.
//
// Building a plan names every entry for each file system, runs the sizing step
// of each file-system writer (ISO 9660 with Joliet, then UDF), which takes the
// sectors of its structures, and then places the file data. Writing the image
// (ImageWriter.cpp) runs the writers' write steps over the same plan, in the
// same order, and copies the data where the plan put it.
//
// Placement rules (what the DVD-Video layout relies on):
// - every file system's structures come before the first file;
// - the files of VIDEO_TS (under the root) come first, as players expect;
// - the files of each folder lie back to back in child-list order, each in
//   whole sectors (burner::kSectorSize) and as one contiguous run; a folder's
//   files come before those of its subfolders, which follow in child-list order;
// - a filler takes exactly size / kSectorSize zeroed sectors right after its
//   preceding sibling and appears in no directory;
// - the first file of VIDEO_TS (under the root) may be moved forward by up to 15
//   zeroed sectors so that VIDEO_TS.IFO and VIDEO_TS.BUP do not share a
//   16-sector block; sector distances inside the folder never change;
// - a requested shift of VIDEO_TS (0 to 15 sectors, for the layer break of a
//   dual-layer disc) adds that many zeroed sectors before it, on top of that
//   alignment, so that every sector of VIDEO_TS lies exactly that much later;
//   a shift that would put VIDEO_TS.IFO and VIDEO_TS.BUP into one block is
//   refused, never silently changed: the caller chose the sector it needs;
// - the UDF anchor lies at sector 256 and at the last sector; nothing else is
//   placed at 256.
//
// A plan refers to the tree it was built from; the tree must outlive it and
// stay unchanged. Thread-safety: a plan is read-only once built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datadisc/format/Iso9660.h"
#include "datadisc/writer/ImageFailure.h"
#include "datadisc/writer/ImageTree.h"

namespace quarn::datadisc {

class ImagePlan;

// One recorded child of a folder (fillers are not recorded). The plan holds
// one for each file of the tree: the small fields go last, together.
struct PlannedEntry {
  const ImageNode* node = nullptr;
  std::vector<std::uint8_t> cs0;  // the UDF name
  std::string isoName;            // the ISO 9660 level 1 name ("VIDEO_TS.IFO;1")
  std::u16string jolietName;      // the Joliet name
  std::int64_t time = 0;          // seconds since 1970 UTC, as every file system records it
  int folder = -1;                // index of the folder's own record in ImagePlan::Folders(), for folders
  std::uint32_t sector = 0;       // first sector of a file's data; 0 for an empty file and for folders
};

struct PlannedFolder {
  const ImageNode* node = nullptr;
  int parent = 0;                     // the root is its own parent
  std::string path;                   // "/" for the root, else "/VIDEO_TS"
  std::vector<PlannedEntry> entries;  // in child-list order
  std::uint16_t subfolders = 0;
  std::string isoName;  // as recorded in its parent
  std::u16string jolietName;
  std::int64_t time = 0;  // as the entry's time
};

// One stretch of the data area, in image order.
struct DataRun {
  const ImageNode* node = nullptr;      // null for the alignment padding of VIDEO_TS
  const std::string* folder = nullptr;  // the path of the folder holding it (its PlannedFolder's); null for the padding
  std::uint32_t sector = 0;
  std::uint32_t sectors = 0;
  bool zero = false;  // filler or padding: zeroed sectors

  // The file's tree path; a filler's folder path; empty for the padding. Made
  // when asked: a tree of many files would otherwise hold each path twice.
  std::string Path() const {
    if (folder == nullptr) return std::string();
    if (zero) return *folder;
    return (*folder == "/" ? std::string() : *folder) + "/" + node->name;
  }
};

// The sectors below the first file, handed out in order to the writers'
// structures. Sector 256 is never handed out: UDF readers look for the anchor
// there.
class MetadataSpace {
 public:
  static constexpr std::uint32_t kAnchorSector = 256;
  explicit MetadataSpace(std::uint32_t first) : next_(first) {}
  // The first of `sectors` consecutive sectors, past the anchor if they would cover it.
  std::uint32_t Take(std::uint32_t sectors);
  // Everything before `sector` is taken (a writer that needs its blocks at or after it).
  void SkipTo(std::uint32_t sector) {
    if (sector > next_) next_ = sector;
  }
  std::uint32_t Next() const { return next_; }

 private:
  std::uint32_t next_;
};

// A run of the image's metadata sectors, [first, first + count), held in
// memory: the writers write their structures window by window, so that the
// metadata of a tree of many files (a file entry sector for each) is never
// held whole. The first window starts at sector 0 and holds every structure at
// a fixed sector (below kFixedSectors).
class MetadataWindow {
 public:
  static constexpr std::uint32_t kFixedSectors = MetadataSpace::kAnchorSector + 1;

  MetadataWindow(std::uint8_t* data, std::uint32_t first, std::uint32_t count)
      : data_(data), first_(first), count_(count) {}
  // The structures at fixed sectors are written into this window (the first).
  bool HoldsFixed() const { return first_ == 0 && count_ >= kFixedSectors; }
  std::uint8_t* data() const { return data_; }
  // True when any of the `bytes` bytes written from the start of `sector` falls inside.
  bool Overlaps(std::uint64_t sector, std::uint64_t bytes) const;
  // The window's memory for those bytes when they lie wholly inside it, else null.
  std::uint8_t* Inside(std::uint64_t sector, std::uint64_t bytes) const;
  // Copies the part of the `bytes` bytes at `data`, written from `sector`, that falls inside.
  void Put(std::uint64_t sector, const std::uint8_t* data, std::uint64_t bytes) const;

 private:
  std::uint8_t* data_;
  std::uint32_t first_;
  std::uint32_t count_;
};

// Runs `write` on memory for the `bytes` bytes from `sector`, zeroed, when any
// of them falls inside `window`, and puts them there: the window's own memory
// where they lie wholly inside it, else a scratch buffer of which the part
// inside is copied.
template <class Write>
void WriteRegion(const MetadataWindow& window, std::uint64_t sector, std::uint64_t bytes, Write write) {
  if (!window.Overlaps(sector, bytes)) return;
  if (std::uint8_t* inside = window.Inside(sector, bytes)) {
    write(inside);
    return;
  }
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(bytes), 0);
  write(scratch.data());
  window.Put(sector, scratch.data(), bytes);
}

// One file system of the image. The plan runs Allocate on each writer in order
// before it places the data; ImageWriter runs WriteMetadata and WriteLastSector
// on each in the same order.
class FileSystemWriter {
 public:
  virtual ~FileSystemWriter() = default;
  // Sizes the structures of this file system for `plan`'s folders and takes
  // their sectors from `space`. Throws ImageFailure when the tree cannot be
  // recorded by this file system.
  virtual void Allocate(const ImagePlan& plan, MetadataSpace* space) = 0;
  // Writes what of its structures falls inside `window`, a part of the image's
  // first plan.MetadataSectors() sectors (zeroed, shared with the other
  // writers). Called once per window, the windows in order. Throws ImageFailure.
  virtual void WriteMetadata(const ImagePlan& plan, const MetadataWindow& window) const = 0;
  // Writes into the image's last sector (zeroed, one kSectorSize).
  virtual void WriteLastSector(const ImagePlan& plan, std::uint8_t* sector) const = 0;
};

class Iso9660Writer;
class UdfWriter;

// The label as each of the image's volume identifiers records it.
struct RecordedLabels {
  std::u16string iso9660;           // 32 d-characters
  std::u16string joliet;            // 16 UCS-2 units
  std::u16string udfVolume;         // the 32-byte identifiers: primary volume, file set
  std::u16string udfLogicalVolume;  // the 128-byte identifiers: logical volume
};

// Entries that one file system records otherwise than the tree names them (or
// with another time): how many, and the tree path of the first.
struct NameChange {
  std::size_t count = 0;
  std::string example;
  void Add(const std::string& path) {
    if (count++ == 0) example = path;
  }
};

class ImagePlan {
 public:
  // Plans the image of `root` (a folder; its own name is not recorded). An
  // empty `volumeLabel` gives "DVD_VIDEO"; `timestamp` is the image's time in
  // seconds since 1970 UTC, recorded in the volume structures and for every
  // node without a time of its own. With `clampToTimestamp` a node's time later
  // than `timestamp` is recorded as `timestamp` (a reproducible image records
  // nothing after its source date). Node times outside what ISO 9660 directory
  // records hold (1900 to 2155) are recorded as the nearest time they hold.
  // Throws ImageFailure when the tree cannot be written (a bad name, a file too
  // large, more folders than ISO 9660 numbers) or `timestamp` lies after 2155.
  // `videoTsShift` moves VIDEO_TS that many sectors later (see the rules above);
  // outside 0 to 15, or joining VIDEO_TS.IFO and VIDEO_TS.BUP, it throws.
  ImagePlan(const ImageNode& root, const std::string& volumeLabel, std::int64_t timestamp,
            bool clampToTimestamp = false, std::int64_t videoTsShift = 0, const VolumeIdentifiers& identifiers = {});
  ~ImagePlan();
  // Takes another label, timestamp and identifiers (as the constructor does)
  // for the same tree, which must be unchanged: every sector stays where it
  // is, and what is recorded of the label and of the times, and the notes on
  // them, are those of a plan made with the new ones. Throws ImageFailure as
  // the constructor does for them, the plan then unchanged.
  void Restamp(const std::string& volumeLabel, std::int64_t timestamp, bool clampToTimestamp,
               const VolumeIdentifiers& identifiers);
  ImagePlan(const ImagePlan&) = delete;
  ImagePlan& operator=(const ImagePlan&) = delete;

  const std::vector<PlannedFolder>& Folders() const { return folders_; }
  // The data area in image order: file runs, fillers and padding.
  const std::vector<DataRun>& Runs() const { return runs_; }
  // Sectors of the file systems' structures; the data area starts here.
  std::uint32_t MetadataSectors() const { return metadataSectors_; }
  // The whole image, the closing anchor included.
  std::uint32_t TotalSectors() const { return totalSectors_; }
  std::uint64_t ImageBytes() const;
  const std::u16string& Label() const { return label_; }
  // What the volume descriptors record beside the label, decoded.
  const iso9660::VolumeIds& Identifiers() const { return ids_; }
  const RecordedLabels& Labels() const { return labels_; }
  // Sentences (UTF-8) on what a reader will see otherwise than the caller
  // gave it: a label cut or changed by an identifier, Joliet names cut or with
  // characters replaced, folders deeper than ISO 9660 allows, times before 1900
  // or after 2155 recorded as the nearest time the image holds. Empty when
  // every file system records everything as given, the level 1 names aside
  // (8.3 names are what ISO 9660 holds, and Joliet and UDF carry the real ones).
  std::vector<std::string> Notes() const;
  std::int64_t Timestamp() const { return timestamp_; }
  // True for the folder VIDEO_TS directly under the root.
  bool IsVideoTs(int folder) const;

  // The writers in the order they allocate and write.
  const std::vector<FileSystemWriter*>& Writers() const { return writers_; }
  const Iso9660Writer& Iso() const { return *iso_; }
  const UdfWriter& Udf() const { return *udf_; }

 private:
  // Checks and takes what the volume records beside the tree; throws ImageFailure, nothing changed then.
  void SetRecording(const std::string& volumeLabel, std::int64_t timestamp, bool clampToTimestamp,
                    const VolumeIdentifiers& identifiers);
  int Collect(const ImageNode& node, int parent, const std::string& path);
  std::int64_t RecordedTime(const ImageNode& node) const;
  // Counts `node` (at tree path `path`) when its time lies outside what the image records.
  void NoteTime(const ImageNode& node, const std::string& path);
  void AlignVideoTs(const PlannedFolder& folder);
  void Place(int index);
  void AddRun(DataRun run, std::uint64_t sectors);

  std::int64_t timestamp_ = 0;
  bool clampToTimestamp_ = false;
  std::uint32_t videoTsShift_ = 0;
  std::u16string label_;
  iso9660::VolumeIds ids_;
  RecordedLabels labels_;
  NameChange jolietCut_;
  NameChange jolietReplaced_;
  NameChange tooDeep_;
  NameChange early_;  // nodes whose time lies before 1900
  NameChange late_;   // nodes whose time lies after 2155
  std::vector<PlannedFolder> folders_;
  std::vector<DataRun> runs_;
  std::size_t runCount_ = 0;  // children of every folder, the most runs the data area can have
  std::uint32_t metadataSectors_ = 0;
  std::uint32_t next_ = 0;
  std::uint32_t totalSectors_ = 0;
  std::unique_ptr<Iso9660Writer> iso_;
  std::unique_ptr<UdfWriter> udf_;
  std::vector<FileSystemWriter*> writers_;
};

// Whole sectors for `bytes`.
std::uint32_t SectorsOf(std::uint64_t bytes);

}  // namespace quarn::datadisc
