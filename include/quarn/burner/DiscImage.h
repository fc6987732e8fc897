// Reading a disc image, or a disc through its device file, whoever wrote it.
//
// Open reads the UDF side (anchors, main and reserve volume descriptor
// sequences, partition, logical volume and its integrity sequence, file set,
// file entries and extended file entries, file identifiers, short and long
// allocation descriptors) and the ISO 9660 side (primary and Joliet volume
// descriptors, path tables, directory records). Every descriptor tag's
// checksum, CRC and location is checked and every fault kept as a finding;
// reading goes on wherever it safely can, so one bad descriptor does not hide
// the rest. The work and memory are bounded on hostile images: a directory
// loop, an extent past the end or a huge count ends in findings. A sector the
// system cannot read is a finding of its own ("read-error", with the system's
// words), and nothing that should have been read there is judged missing or
// wrong.
//
// The tree is handed out as data-disc nodes: folders, and files of source kind
// 1 whose stream reads their extents from the image, so that a video-disc
// object can build from it (IVideoDVD::BuildFromTree). A node keeps the image
// open after the object's own Release. The streams of one tree read together
// at most 16 MiB plus eight times the image's length, each piece they deliver
// costing the whole sectors it touches: enough to read every file several
// times over, while a file cut into one-byte extents, or whose extents repeat
// the same sectors, cannot make its reader read without end. Past that their
// reads fail, and the findings end with one "data-budget" finding.
//
// Reference counted: Library::CreateDiscImage gives the caller one reference.
// Strings handed out stay valid until the next Open or the object's end. Not
// thread-safe apart from the reference count.
#pragma once

#include <cstdint>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {

// The file systems an image holds (bits of IDiscImage::GetFileSystems).
constexpr std::uint32_t kDiscFileSystemUdf = 1;
constexpr std::uint32_t kDiscFileSystemIso9660 = 2;
constexpr std::uint32_t kDiscFileSystemJoliet = 4;

// An error: a player or reader may misbehave. A warning: legal, but risky.
constexpr std::int32_t kDiscFindingError = 1;
constexpr std::int32_t kDiscFindingWarning = 2;

struct DiscImageFinding {
  std::int32_t severity;  // kDiscFindingError or kDiscFindingWarning
  const char* check;      // what was checked, a stable lower-case word such as "udf-tag-crc"
  const char* file;       // the image path concerned ("/VIDEO_TS/VTS_01_1.VOB"), "" when none
  std::int64_t sector;    // the sector concerned, -1 when none
  std::int64_t expected;  // the value the check wanted, -1 when none
  std::int64_t actual;    // the value found, -1 when none
  const char* text;       // one sentence (UTF-8) with the numbers, no final full stop
};

// One file of the image, as its UDF side records it where that was read,
// else as its Joliet side, else as its ISO 9660 side; a side whose reading met
// sectors that cannot be read comes after those read in full.
struct DiscImageFile {
  const char* path;           // "/VIDEO_TS/VTS_01_1.VOB"
  std::int64_t bytes;         // its length
  std::int64_t firstSector;   // the first sector of its first extent, -1 when it has none
  std::uint32_t extentCount;  // its extents, each one run of sectors
  std::uint32_t fileSystems;  // kDiscFileSystem bits of the sides that record it
};

struct DiscImageExtent {
  // Absolute, in 2048-byte sectors from the image's start; -1 for a UDF extent
  // that is allocated but not recorded (it reads as zeros, and has a finding).
  std::int64_t sector;
  std::int64_t bytes;
};

class IDiscImage : public quarn::ReferenceCounted {
 public:
  // Opens the image file or block device at the UTF-8 path `path`, read-only,
  // and reads its file systems, replacing what an earlier Open read. True when
  // at least one file system gave a tree (the findings may still hold errors);
  // false when the file cannot be opened or read, or holds no file system this
  // reader knows: GetOpenErrorText says why.
  virtual bool Open(const char* path) = 0;
  // Why the last Open failed, a sentence (UTF-8); "" after a successful one.
  virtual const char* GetOpenErrorText() = 0;
  // The kDiscFileSystem bits of the sides found, 0 before a successful Open.
  virtual std::uint32_t GetFileSystems() = 0;
  // The image's length in whole sectors.
  virtual std::int64_t GetImageSectors() = 0;
  // The volume's size as its descriptors declare it (the ISO 9660 volume space
  // size, else the UDF partition's end), in sectors; -1 when none does. An
  // ISO 9660 volume shorter than the image is a finding: "iso-volume-short"
  // when files lie past it, else "trailing-data".
  virtual std::int64_t GetVolumeSectors() = 0;

  virtual std::uint32_t GetFindingCount() = 0;
  // False, and nothing stored, for an index past the end or a null `finding`.
  virtual bool GetFinding(std::uint32_t index, DiscImageFinding* finding) = 0;

  // The files (not folders) of the image in directory order, depth first.
  virtual std::uint32_t GetFileCount() = 0;
  virtual bool GetFile(std::uint32_t index, DiscImageFile* file) = 0;
  virtual bool GetFileExtent(std::uint32_t index, std::uint32_t extent, DiscImageExtent* out) = 0;
  // The same files as one side records them (one kDiscFileSystem bit): their
  // count, and each one's path, length and extents, for comparing the sides.
  virtual std::uint32_t GetSideFileCount(std::uint32_t fileSystem) = 0;
  virtual bool GetSideFile(std::uint32_t fileSystem, std::uint32_t index, DiscImageFile* file) = 0;

  // Stores the root folder node with one new reference for the caller: the tree
  // of GetFile's side, named "". False, with null stored, before a successful Open.
  virtual bool GetRoot(IDataFile** root) = 0;

  // Reads `count` sectors from absolute sector `sector` into `buffer`. False
  // when any of them lies past the image or the read fails.
  virtual bool ReadSectors(std::int64_t sector, std::uint32_t count, void* buffer) = 0;
  // The bytes read from the image so far, by Open, ReadSectors and the nodes' streams.
  virtual std::uint64_t GetBytesRead() = 0;
  // Why the last ReadSectors failed when the system failed it: the system's
  // code in Win32 numbering (1117 for an I/O device error; SystemErrorText in
  // VideoDVDError.h gives its words). 0 after one that succeeded or asked for
  // sectors past the image.
  virtual std::uint32_t GetReadError() = 0;

  void Release() override = 0;
};

}  // namespace quarn::burner
