// The UDF reader's own parts, shared by its two halves: UdfVolumeReader.cpp
// reads the volume (recognition, anchors, the volume descriptor sequences, the
// partitions and maps, the integrity sequence, the file set) and
// UdfTreeReader.cpp reads the tree below the root ICB (file entries,
// allocation descriptors, file identifiers, the walk). Only those two files
// include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datadisc/format/Udf.h"
#include "datadisc/format/UdfDescriptors.h"
#include "datadisc/reader/ImageRead.h"
#include "datadisc/reader/UdfReader.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc::udfread {

using burner::kSectorSize;
namespace u = udf;

constexpr std::int64_t kAnchorSector = 256;
// A sequence extent longer than this holds nothing a reader needs (ECMA-167
// asks for at least 16 sectors; writers record 16 or 32).
constexpr std::uint32_t kMaxSequenceSectors = 64;
// The integrity sequence may continue in further extents; real volumes use one.
constexpr int kMaxIntegrityExtents = 16;
// Allocation extents of one file; a 1 GiB extent per descriptor makes a DVD's
// largest file need one entry, so a long chain is a loop or garbage.
constexpr int kMaxAllocationExtents = 1024;
// The revisions this reader knows (UDF 1.02 to 2.60, BCD as the domain suffix records them).
constexpr std::uint16_t kLowestRevision = 0x0100;
constexpr std::uint16_t kHighestRevision = 0x0260;

// A short_ad / long_ad extent type (ECMA-167 4/14.14.1.1).
constexpr std::uint32_t kRecorded = 0;
constexpr std::uint32_t kNextExtent = 3;

// File types of the ICB tag (ECMA-167 4/14.6.6).
constexpr std::uint8_t kFileTypeDirectory = 4;
constexpr std::uint8_t kFileTypeFile = 5;

// FID characteristics (ECMA-167 4/14.4.3); whether a child is a folder, its file entry says.
constexpr std::uint8_t kFidDeleted = 0x04;
constexpr std::uint8_t kFidParent = 0x08;

// Extended file entry offsets (ECMA-167 4/14.17), which UdfDescriptors.h does not hold.
constexpr std::size_t kEfeModificationTime = 92;
constexpr std::size_t kEfeExtendedAttributesLength = 208;
constexpr std::size_t kEfeDescriptors = 216;

// Allocation extent descriptor (ECMA-167 4/14.5): tag, previous location, length of the descriptors.
constexpr std::size_t kAedLength = 20;
constexpr std::size_t kAedDescriptors = 24;

struct Partition {
  std::uint16_t number = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// The descriptors of one volume descriptor sequence that the reader uses, each
// the whole sector it lies in.
struct Sequence {
  std::int64_t sector = -1;
  std::vector<std::uint8_t> primary, useVolume, logicalVolume;
  std::vector<std::vector<std::uint8_t>> partitions;
  bool read = false;
  bool unreadable = false;  // a sector of it could not be read: what it lacks may lie there
};

// One extent of a file or folder in partition terms.
struct PartExtent {
  std::uint32_t type = kRecorded;
  std::uint32_t length = 0;
  std::uint16_t reference = 0;
  std::uint32_t block = 0;
};

// A file entry or extended file entry, as far as the reader needs it.
struct Entry {
  std::uint8_t fileType = 0;
  std::uint64_t length = 0;
  std::vector<PartExtent> extents;
  std::vector<std::uint8_t> embedded;
  bool isEmbedded = false;
  std::int64_t modified = burner::kNoModificationTime;
};

// One file identifier of a folder, still to be read.
struct Child {
  std::string name;
  std::uint16_t reference = 0;
  std::uint32_t block = 0;
};

struct Frame {
  std::vector<Child> children;
  std::size_t next = 0;
  std::int32_t folder = -1;  // index of the folder's entry, -1 for the root
  std::string path;          // "" for the root
  std::int64_t icbSector = -1;
};

class UdfReader {
 public:
  UdfReader(MetadataReader& reader, ReadFindings& findings, ReadSide* side)
      : reader_(reader), findings_(findings), side_(side) {}

  UdfVolume Read(std::int64_t isoVolumeSectors);

 private:
  // kAbsent: another descriptor or none; kGarbage: a checksum or CRC length
  // that leaves nothing to trust; kFaulty: a wrong CRC or location, reported,
  // the fields still read (each is checked where it is used); kClean.
  enum class Tag { kAbsent, kGarbage, kFaulty, kClean };
  static bool Usable(Tag tag) { return tag == Tag::kFaulty || tag == Tag::kClean; }
  Tag CheckTag(const std::uint8_t* d, std::size_t length, std::uint16_t id, std::uint32_t location, std::int64_t sector,
               const std::string& file, const char* what);

  bool Recognised();
  bool ReadAnchor(std::int64_t sector, std::uint32_t* mainSector, std::uint32_t* mainLength,
                  std::uint32_t* reserveSector, std::uint32_t* reserveLength, bool* clean);
  Sequence ReadSequence(std::uint32_t sector, std::uint32_t length);
  void CompareSequences(const Sequence& main, const Sequence& reserve);
  bool SetUpPartitions(const Sequence& sequence);
  void ReadIntegrity(const std::uint8_t* lvd);
  bool Absolute(std::uint16_t reference, std::uint32_t block, std::int64_t* sector) const;
  bool ReadFileEntry(std::uint16_t reference, std::uint32_t block, const std::string& file, Entry* entry,
                     std::int64_t* sector);
  void ReadDescriptors(const std::uint8_t* area, std::size_t length, bool isLong, std::uint16_t ownReference,
                       const std::string& file, std::int64_t entrySector, Entry* entry);
  void AddExtents(ReadEntry* out, const Entry& entry, const std::string& file);
  bool ReadFolder(const Entry& folder, std::uint16_t reference, std::uint32_t block, std::int64_t sector,
                  const std::string& path, std::vector<Child>* children);
  void Walk(std::uint16_t reference, std::uint32_t rootBlock);

  MetadataReader& reader_;
  ReadFindings& findings_;
  ReadSide* side_;
  std::vector<Partition> partitions_;
  std::vector<int> maps_;  // partition reference number => index in partitions_, -1 unusable
};

}  // namespace quarn::datadisc::udfread
