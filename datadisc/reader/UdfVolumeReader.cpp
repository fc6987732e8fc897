#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datadisc/format/Bytes.h"
#include "datadisc/format/Udf.h"
#include "datadisc/format/UdfDescriptors.h"
#include "datadisc/reader/UdfReader.h"
#include "datadisc/tree/Text.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

namespace {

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

std::string Revision(std::uint16_t bcd) {
  const char digits[] = {static_cast<char>('0' + ((bcd >> 8) & 0xF)), '.', static_cast<char>('0' + ((bcd >> 4) & 0xF)),
                         static_cast<char>('0' + (bcd & 0xF)), '\0'};
  return (bcd >> 12) != 0 ? std::to_string(bcd >> 12) + digits : std::string(digits);
}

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

UdfReader::Tag UdfReader::CheckTag(const std::uint8_t* d, std::size_t length, std::uint16_t id, std::uint32_t location,
                                   std::int64_t sector, const std::string& file, const char* what) {
  if (length < sizeof(u::DescriptorTag)) return Tag::kAbsent;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < sizeof(u::DescriptorTag); ++i) {
    if (i != offsetof(u::DescriptorTag, tag_checksum)) sum = static_cast<std::uint8_t>(sum + d[i]);
  }
  const std::uint8_t recordedSum = d[offsetof(u::DescriptorTag, tag_checksum)];
  const std::uint16_t recordedId = Get16LE(d + offsetof(u::DescriptorTag, tag_identifier));
  if (recordedId != id) {
    const bool blank = std::all_of(d, d + sizeof(u::DescriptorTag), [](std::uint8_t b) { return b == 0; });
    if (what != nullptr && !blank) findings_.Add("udf-tag-identifier", file, sector, id, recordedId, what);
    return Tag::kAbsent;
  }
  if (sum != recordedSum) {
    findings_.Add("udf-tag-checksum", file, sector, sum, recordedSum);
    return Tag::kGarbage;
  }
  Tag state = Tag::kClean;
  const std::size_t crcLength = Get16LE(d + offsetof(u::DescriptorTag, descriptor_crc_length));
  if (crcLength > length - sizeof(u::DescriptorTag)) {
    findings_.Add("udf-tag-crc-length", file, sector, static_cast<std::int64_t>(length - sizeof(u::DescriptorTag)),
                  static_cast<std::int64_t>(crcLength));
    return Tag::kGarbage;
  }
  const std::uint16_t crc = u::Crc(d + sizeof(u::DescriptorTag), crcLength);
  const std::uint16_t recordedCrc = Get16LE(d + offsetof(u::DescriptorTag, descriptor_crc));
  if (crc != recordedCrc) {
    findings_.Add("udf-tag-crc", file, sector, crc, recordedCrc);
    state = Tag::kFaulty;
  }
  const std::uint32_t recordedLocation = Get32LE(d + offsetof(u::DescriptorTag, tag_location));
  if (recordedLocation != location) {
    findings_.Add("udf-tag-location", file, sector, location, recordedLocation);
    state = Tag::kFaulty;
  }
  return state;
}

bool UdfReader::Recognised() {
  // ECMA-167 2/8.3: the volume recognition sequence starts at sector 16, after
  // any ISO 9660 descriptors; NSR02 (UDF 1.02, 1.50) or NSR03 (2.00 on) names UDF.
  std::uint8_t sector[kSectorSize];
  for (std::int64_t at = 16; at < 16 + 64; ++at) {
    if (!reader_.Read(at, 1, sector)) return false;
    const char* id = reinterpret_cast<const char*>(sector + 1);
    if (std::memcmp(id, "NSR02", 5) == 0 || std::memcmp(id, "NSR03", 5) == 0) return true;
    static const char* const kOthers[] = {"CD001", "BEA01", "TEA01", "BOOT2", "CDW02"};
    if (std::none_of(std::begin(kOthers), std::end(kOthers), [&](const char* o) { return std::memcmp(id, o, 5) == 0; }))
      return false;
  }
  return false;
}

bool UdfReader::ReadAnchor(std::int64_t sector, std::uint32_t* mainSector, std::uint32_t* mainLength,
                           std::uint32_t* reserveSector, std::uint32_t* reserveLength, bool* clean) {
  if (sector < kAnchorSector || sector >= reader_.imageSectors() || sector > UINT32_MAX) return false;
  std::uint8_t d[kSectorSize];
  if (!reader_.Read(sector, 1, d)) return false;
  const Tag tag = CheckTag(d, sizeof(u::AnchorVolumeDescriptorPointer), u::kTagAnchor,
                           static_cast<std::uint32_t>(sector), sector, "", nullptr);
  if (!Usable(tag)) return false;
  const std::size_t main = offsetof(u::AnchorVolumeDescriptorPointer, main_volume_descriptor_sequence_extent);
  const std::size_t reserve = offsetof(u::AnchorVolumeDescriptorPointer, reserve_volume_descriptor_sequence_extent);
  *mainLength = Get32LE(d + main);
  *mainSector = Get32LE(d + main + 4);
  *reserveLength = Get32LE(d + reserve);
  *reserveSector = Get32LE(d + reserve + 4);
  *clean = tag == Tag::kClean;
  return true;
}

Sequence UdfReader::ReadSequence(std::uint32_t sector, std::uint32_t length) {
  Sequence sequence;
  sequence.sector = sector;
  const std::uint32_t sectors = std::min(length / kSectorSize, kMaxSequenceSectors);
  std::vector<std::uint8_t> d(kSectorSize);
  for (std::uint32_t i = 0; i < sectors; ++i) {
    const std::int64_t at = static_cast<std::int64_t>(sector) + i;
    if (!reader_.Read(at, 1, d.data())) break;
    const std::uint16_t id = Get16LE(d.data());
    if (id == 0) break;  // the rest of the extent is unused
    std::size_t size = kSectorSize;
    const Tag tag = CheckTag(d.data(), size, id, static_cast<std::uint32_t>(at), at, "", nullptr);
    if (tag == Tag::kAbsent) break;
    if (tag == Tag::kGarbage) continue;
    sequence.read = true;
    if (id == u::kTagTerminating) break;
    if (id == u::kTagPrimaryVolume) sequence.primary = d;
    if (id == u::kTagImplementationUse) sequence.useVolume = d;
    if (id == u::kTagLogicalVolume) sequence.logicalVolume = d;
    if (id == u::kTagPartition && sequence.partitions.size() < 16) sequence.partitions.push_back(d);
  }
  return sequence;
}

// The bytes of a descriptor that its CRC covers, after its tag: what two copies must share.
std::vector<std::uint8_t> Body(const std::vector<std::uint8_t>& d) {
  if (d.empty()) return d;
  const std::size_t length = std::min<std::size_t>(Get16LE(d.data() + 10), d.size() - 16);
  return std::vector<std::uint8_t>(d.begin() + 16, d.begin() + 16 + static_cast<std::ptrdiff_t>(length));
}

void UdfReader::CompareSequences(const Sequence& main, const Sequence& reserve) {
  const struct {
    const std::vector<std::uint8_t>& a;
    const std::vector<std::uint8_t>& b;
    const char* what;
  } pairs[] = {{main.primary, reserve.primary, "primary volume descriptors"},
               {main.useVolume, reserve.useVolume, "implementation use volume descriptors"},
               {main.logicalVolume, reserve.logicalVolume, "logical volume descriptors"}};
  for (const auto& p : pairs) {
    if (Body(p.a) != Body(p.b)) findings_.Add("udf-vds-mismatch", "", reserve.sector, -1, -1, p.what);
  }
  bool samePartitions = main.partitions.size() == reserve.partitions.size();
  for (std::size_t i = 0; samePartitions && i < main.partitions.size(); ++i) {
    samePartitions = Body(main.partitions[i]) == Body(reserve.partitions[i]);
  }
  if (!samePartitions) findings_.Add("udf-vds-mismatch", "", reserve.sector, -1, -1, "partition descriptors");
}

bool UdfReader::SetUpPartitions(const Sequence& sequence) {
  const std::uint8_t* lvd = sequence.logicalVolume.data();
  const std::uint32_t blockSize = Get32LE(lvd + offsetof(u::LogicalVolumeDescriptor, logical_block_size));
  if (blockSize != kSectorSize) {
    findings_.Add("udf-block-size", "", sequence.sector, kSectorSize, blockSize);
    return false;
  }
  for (const std::vector<std::uint8_t>& pd : sequence.partitions) {
    Partition p;
    p.number = Get16LE(pd.data() + offsetof(u::PartitionDescriptor, partition_number));
    p.start = Get32LE(pd.data() + offsetof(u::PartitionDescriptor, partition_starting_location));
    p.length = Get32LE(pd.data() + offsetof(u::PartitionDescriptor, partition_length));
    partitions_.push_back(p);
  }
  // ECMA-167 3/10.6.13: the map table follows the fixed part of the LVD.
  const std::uint32_t tableLength = Get32LE(lvd + offsetof(u::LogicalVolumeDescriptor, map_table_length));
  const std::uint32_t maps = Get32LE(lvd + offsetof(u::LogicalVolumeDescriptor, number_of_partition_maps));
  std::size_t at = offsetof(u::LogicalVolumeDescriptor, partition_map);
  const std::size_t end = std::min<std::size_t>(kSectorSize, at + tableLength);
  for (std::uint32_t i = 0; i < maps && i < 64 && at + 2 <= end; ++i) {
    const std::uint8_t type = lvd[at];
    const std::uint8_t length = lvd[at + 1];
    if (length < 2 || at + length > end) break;
    int index = -1;
    if (type == 1 && length == sizeof(u::Type1PartitionMap)) {
      const std::uint16_t number = Get16LE(lvd + at + offsetof(u::Type1PartitionMap, partition_number));
      for (std::size_t k = 0; k < partitions_.size(); ++k) {
        if (partitions_[k].number == number) index = static_cast<int>(k);
      }
      if (index < 0) findings_.Add("udf-partition", "", sequence.sector, -1, number);
    } else {
      // Type 2 maps (virtual, sparable, metadata partitions) belong to rewritable
      // media and UDF 2.50 on; a pressed DVD-Video uses one type 1 map.
      std::string what = "of type " + std::to_string(type);
      if (type == 2 && length >= 36) {
        std::string id(reinterpret_cast<const char*>(lvd + at + 5), 23);
        id.erase(std::find(id.begin(), id.end(), '\0'), id.end());
        what += " (" + id + ")";
      }
      findings_.Add("udf-partition-map", "", sequence.sector, -1, i, what);
    }
    maps_.push_back(index);
    at += length;
  }
  return std::any_of(maps_.begin(), maps_.end(), [](int m) { return m >= 0; });
}

void UdfReader::ReadIntegrity(const std::uint8_t* lvd) {
  const std::size_t extent = offsetof(u::LogicalVolumeDescriptor, integrity_sequence_extent);
  std::uint32_t length = Get32LE(lvd + extent);
  std::uint32_t location = Get32LE(lvd + extent + 4);
  std::vector<std::uint8_t> last;
  std::int64_t lastSector = -1;
  std::set<std::uint32_t> seen;
  std::uint8_t d[kSectorSize];
  for (int hop = 0; hop < kMaxIntegrityExtents && length >= kSectorSize && seen.insert(location).second; ++hop) {
    std::uint32_t nextLength = 0, nextLocation = 0;
    const std::uint32_t sectors = std::min(length / kSectorSize, kMaxSequenceSectors);
    for (std::uint32_t i = 0; i < sectors; ++i) {
      const std::int64_t at = static_cast<std::int64_t>(location) + i;
      if (!reader_.Read(at, 1, d)) break;
      const std::uint16_t id = Get16LE(d);
      if (id != u::kTagIntegrity) break;  // the terminating descriptor, or nothing
      if (!Usable(CheckTag(d, kSectorSize, id, static_cast<std::uint32_t>(at), at, "", nullptr))) break;
      last.assign(d, d + kSectorSize);
      lastSector = at;
      nextLength = Get32LE(d + offsetof(u::LogicalVolumeIntegrityDescriptor, next_integrity_extent));
      nextLocation = Get32LE(d + offsetof(u::LogicalVolumeIntegrityDescriptor, next_integrity_extent) + 4);
    }
    length = nextLength;
    location = nextLocation;
  }
  if (last.empty()) {
    findings_.Add("udf-integrity-missing", "", -1, -1, -1);
    return;
  }
  // The prevailing descriptor is the last one recorded: 1 is a closed volume, 0 an open one.
  const std::uint32_t type = Get32LE(last.data() + offsetof(u::LogicalVolumeIntegrityDescriptor, integrity_type));
  if (type != 1) findings_.Add("udf-integrity-open", "", lastSector, 1, type);
}

bool UdfReader::Absolute(std::uint16_t reference, std::uint32_t block, std::int64_t* sector) const {
  if (reference >= maps_.size() || maps_[reference] < 0) return false;
  const Partition& p = partitions_[static_cast<std::size_t>(maps_[reference])];
  if (block >= p.length) return false;
  *sector = static_cast<std::int64_t>(p.start) + block;
  return true;
}

void UdfReader::ReadDescriptors(const std::uint8_t* area, std::size_t length, bool isLong, std::uint16_t ownReference,
                                const std::string& file, std::int64_t entrySector, Entry* entry) {
  std::vector<std::uint8_t> next;  // the allocation extent being read
  std::set<std::int64_t> seen;
  for (int hop = 0;; ++hop) {
    const std::size_t step = isLong ? sizeof(u::LongAd) : sizeof(u::ShortAd);
    bool followed = false;
    for (std::size_t at = 0; at + step <= length; at += step) {
      PartExtent e;
      const std::uint32_t word = Get32LE(area + at);
      e.type = word >> 30;
      e.length = word & 0x3FFFFFFFu;
      e.block = Get32LE(area + at + 4);
      e.reference = isLong ? Get16LE(area + at + 8) : ownReference;
      if (e.length == 0) break;  // ECMA-167 4/12.1: a length of 0 ends the descriptors
      if (e.type != kNextExtent) {
        entry->extents.push_back(e);
        continue;
      }
      // The descriptors go on in an allocation extent descriptor.
      std::int64_t sector = -1;
      if (hop >= kMaxAllocationExtents || !Absolute(e.reference, e.block, &sector) || !seen.insert(sector).second) {
        findings_.Add("udf-allocation-chain", file, sector >= 0 ? sector : entrySector, -1, -1);
        return;
      }
      next.assign(kSectorSize, 0);
      if (!reader_.Read(sector, 1, next.data()) ||
          !Usable(CheckTag(next.data(), kSectorSize, u::kTagAllocationExtent, e.block, sector, file,
                           "an allocation extent descriptor"))) {
        findings_.Add("udf-allocation-chain", file, sector, -1, -1);
        return;
      }
      const std::uint32_t nextLength = Get32LE(next.data() + kAedLength);
      if (nextLength > kSectorSize - kAedDescriptors) {
        findings_.Add("udf-allocation-length", file, sector, kSectorSize - kAedDescriptors, nextLength);
        return;
      }
      area = next.data() + kAedDescriptors;
      length = nextLength;
      followed = true;
      break;
    }
    if (!followed) return;
  }
}

bool UdfReader::ReadFileEntry(std::uint16_t reference, std::uint32_t block, const std::string& file, Entry* entry,
                              std::int64_t* sector) {
  *sector = -1;
  if (!Absolute(reference, block, sector)) {
    findings_.Add("udf-entry-unreadable", file, -1, -1, block, "outside the partition");
    return false;
  }
  std::uint8_t d[kSectorSize];
  if (!reader_.Read(*sector, 1, d)) {
    if (!reader_.spent()) findings_.Add("udf-entry-unreadable", file, *sector, -1, block, "past the image's end");
    return false;
  }
  const bool extended = Get16LE(d) == u::kTagExtendedFileEntry;
  const std::uint16_t id = extended ? u::kTagExtendedFileEntry : u::kTagFileEntry;
  if (!Usable(CheckTag(d, kSectorSize, id, block, *sector, file, "a file entry"))) return false;
  const std::size_t fixed = extended ? kEfeDescriptors : sizeof(u::FileEntry);
  const std::size_t eaAt =
      extended ? kEfeExtendedAttributesLength : offsetof(u::FileEntry, length_of_extended_attributes);
  const std::uint64_t eaLength = Get32LE(d + eaAt);
  const std::uint64_t adLength = Get32LE(d + eaAt + 4);
  if (fixed + eaLength + adLength > kSectorSize) {
    findings_.Add("udf-allocation-length", file, *sector, static_cast<std::int64_t>(kSectorSize - fixed),
                  static_cast<std::int64_t>(eaLength + adLength));
    return false;
  }
  entry->fileType = d[offsetof(u::FileEntry, icb_tag) + offsetof(u::IcbTag, file_type)];
  entry->length = Get64LE(d + offsetof(u::FileEntry, information_length));
  std::int64_t modified = 0;
  if (UdfTime(d + (extended ? kEfeModificationTime : offsetof(u::FileEntry, modification_time)), &modified)) {
    entry->modified = modified;
  }
  const std::uint16_t flags = Get16LE(d + offsetof(u::FileEntry, icb_tag) + offsetof(u::IcbTag, flags));
  const std::uint8_t* area = d + fixed + eaLength;
  switch (flags & 7) {
    case 0:
    case 1:
      ReadDescriptors(area, static_cast<std::size_t>(adLength), (flags & 7) == 1, reference, file, *sector, entry);
      break;
    case 3:
      // ECMA-167 4/14.6.8: the data itself fills the descriptor area.
      entry->isEmbedded = true;
      entry->embedded.assign(area, area + adLength);
      break;
    default:
      findings_.Add("udf-allocation-type", file, *sector, -1, flags & 7);
      return false;
  }
  return true;
}

void UdfReader::AddExtents(ReadEntry* out, const Entry& entry, const std::string& file) {
  out->bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(entry.length, INT64_MAX));
  if (entry.isEmbedded) {
    out->embedded = entry.embedded;
    if (entry.length > entry.embedded.size()) {
      findings_.Add("udf-file-length", file, -1, out->bytes, static_cast<std::int64_t>(entry.embedded.size()));
    }
    return;
  }
  std::uint64_t held = 0;
  for (const PartExtent& e : entry.extents) {
    if (held >= entry.length) break;  // what lies past the file's length is not its data
    burner::DiscImageExtent extent{-1, e.length};
    if (e.type == kRecorded) {
      std::int64_t sector = -1;
      const std::uint32_t blocks = (e.length + kSectorSize - 1) / kSectorSize;
      if (!Absolute(e.reference, e.block, &sector) ||
          static_cast<std::uint64_t>(e.block) + blocks >
              partitions_[static_cast<std::size_t>(maps_[e.reference])].length) {
        const std::int64_t partitionLength = e.reference < maps_.size() && maps_[e.reference] >= 0
                                                 ? partitions_[static_cast<std::size_t>(maps_[e.reference])].length
                                                 : -1;
        findings_.Add("udf-extent-outside-partition", file, -1, partitionLength, e.block);
        if (sector < 0) continue;
      }
      extent.sector = sector;
    } else {
      findings_.Add("udf-unrecorded-extent", file, -1, -1, e.length);
    }
    const std::uint64_t take = std::min<std::uint64_t>(e.length, entry.length - held);
    extent.bytes = static_cast<std::int64_t>(take);
    held += take;
    out->extents.push_back(extent);
  }
  if (held < entry.length) {
    findings_.Add("udf-file-length", file, -1, out->bytes, static_cast<std::int64_t>(held));
  }
}

bool UdfReader::ReadFolder(const Entry& folder, std::uint16_t reference, std::uint32_t block, std::int64_t sector,
                           const std::string& path, std::vector<Child>* children) {
  // The folder's bytes, each with the logical block it lies in (what each FID's tag records).
  std::vector<std::uint8_t> data;
  std::vector<std::uint32_t> blocks;
  if (folder.isEmbedded) {
    data = folder.embedded;
    blocks.assign((data.size() + kSectorSize - 1) / kSectorSize + 1, block);
  } else {
    std::uint8_t d[kSectorSize];
    for (const PartExtent& e : folder.extents) {
      if (data.size() >= folder.length) break;
      std::int64_t at = -1;
      if (e.type != kRecorded || !Absolute(e.reference, e.block, &at)) continue;
      const std::uint64_t want = std::min<std::uint64_t>(e.length, folder.length - data.size());
      for (std::uint64_t done = 0; done < want; done += kSectorSize) {
        if (!reader_.Read(at + static_cast<std::int64_t>(done / kSectorSize), 1, d)) return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSectorSize, want - done));
        data.insert(data.end(), d, d + n);
        blocks.push_back(e.block + static_cast<std::uint32_t>(done / kSectorSize));
      }
    }
  }
  const std::string display = path.empty() ? "/" : path;
  std::size_t at = 0;
  while (at + sizeof(u::FileIdentifierDescriptor) <= data.size()) {
    const std::uint8_t* f = data.data() + at;
    const std::size_t nameLength = f[offsetof(u::FileIdentifierDescriptor, length_of_file_identifier)];
    const std::size_t useLength = Get16LE(f + offsetof(u::FileIdentifierDescriptor, length_of_implementation_use));
    const std::size_t length = (sizeof(u::FileIdentifierDescriptor) + useLength + nameLength + 3) / 4 * 4;
    const std::size_t blockIndex = at / kSectorSize;
    const std::uint32_t tagBlock = blockIndex < blocks.size() ? blocks[blockIndex] : block;
    std::int64_t tagSector = sector;
    Absolute(reference, tagBlock, &tagSector);
    if (at + sizeof(u::FileIdentifierDescriptor) + useLength + nameLength > data.size() ||
        !Usable(CheckTag(f, data.size() - at, u::kTagFileIdentifier, tagBlock, tagSector, display,
                         "a file identifier descriptor"))) {
      findings_.Add("udf-directory", display, tagSector, static_cast<std::int64_t>(data.size()),
                    static_cast<std::int64_t>(at));
      return true;
    }
    const std::uint8_t characteristics = f[offsetof(u::FileIdentifierDescriptor, file_characteristics)];
    at += length;
    if ((characteristics & (kFidParent | kFidDeleted)) != 0) continue;
    Child child;
    const std::uint8_t* name = f + sizeof(u::FileIdentifierDescriptor) + useLength;
    if (!DecodeCs0(name, nameLength, &child.name) || child.name.empty() ||
        child.name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
      findings_.Add("udf-name", display, tagSector, -1, -1,
                    nameLength == 0 ? "an empty name" : "compression id " + std::to_string(name[0]));
      continue;
    }
    const std::size_t icb = offsetof(u::FileIdentifierDescriptor, icb);
    child.block = Get32LE(f + icb + offsetof(u::LongAd, logical_block_number));
    child.reference = Get16LE(f + icb + offsetof(u::LongAd, partition_reference_number));
    children->push_back(std::move(child));
  }
  return true;
}

void UdfReader::Walk(std::uint16_t reference, std::uint32_t rootBlock) {
  Entry root;
  std::int64_t rootSector = -1;
  if (!ReadFileEntry(reference, rootBlock, "/", &root, &rootSector)) return;
  if (root.fileType != kFileTypeDirectory) {
    findings_.Add("udf-file-type", "/", rootSector, kFileTypeDirectory, root.fileType);
    return;
  }
  side_->found = true;
  std::vector<Frame> stack(1);
  stack[0].icbSector = rootSector;
  std::set<std::int64_t> ancestors = {rootSector};
  std::set<std::int64_t> folders = {rootSector};
  ReadFolder(root, reference, rootBlock, rootSector, "", &stack[0].children);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.children.size()) {
      ancestors.erase(frame.icbSector);
      stack.pop_back();
      continue;
    }
    const Child child = frame.children[frame.next++];
    const std::string path = frame.path + "/" + child.name;
    const std::int32_t parent = frame.folder;
    // Paths are charged too: a deep tree of long names would otherwise cost far more than its sectors.
    if (!reader_.CountEntry() || !reader_.Charge(path.size())) return;
    Entry entry;
    std::int64_t sector = -1;
    if (!ReadFileEntry(child.reference, child.block, path, &entry, &sector)) {
      if (reader_.spent()) return;
      continue;
    }
    if (entry.fileType != kFileTypeDirectory && entry.fileType != kFileTypeFile) {
      findings_.Add("udf-file-type", path, sector, kFileTypeFile, entry.fileType);
      continue;
    }
    const bool isFolder = entry.fileType == kFileTypeDirectory;
    if (isFolder && ancestors.count(sector) != 0) {
      findings_.Add("directory-loop", path, sector, -1, -1, "UDF");
      continue;
    }
    if (isFolder && !folders.insert(sector).second) {
      findings_.Add("directory-shared", path, sector, -1, -1, "another path of the UDF side");
      continue;
    }
    ReadEntry out;
    out.path = path;
    out.name = child.name;
    out.isFolder = isFolder;
    out.parent = parent;
    out.modified = entry.modified;
    AddExtents(&out, entry, path);
    const auto index = static_cast<std::int32_t>(side_->entries.size());
    side_->entries.push_back(std::move(out));
    if (!isFolder) continue;
    if (stack.size() > kMaxDirectoryDepth) {
      findings_.Add("directory-depth", path, sector, static_cast<std::int64_t>(kMaxDirectoryDepth), -1, "UDF");
      continue;
    }
    Frame next;
    next.folder = index;
    next.path = path;
    next.icbSector = sector;
    if (!ReadFolder(entry, child.reference, child.block, sector, path, &next.children) && reader_.spent()) return;
    ancestors.insert(sector);
    stack.push_back(std::move(next));  // `frame` is not used past this point
  }
}

UdfVolume UdfReader::Read(std::int64_t isoVolumeSectors) {
  UdfVolume volume;
  volume.announced = Recognised();
  const std::int64_t n = reader_.imageSectors();
  std::uint32_t mainSector = 0, mainLength = 0, reserveSector = 0, reserveLength = 0;
  bool clean = false;
  bool haveAnchor = false;
  std::int64_t used = -1;
  // The anchor at 256, then those at the end: the image's last sector and 256
  // before it (ECMA-167 3/8.4.2.1), and the same for the declared volume when
  // data follows it.
  std::vector<std::int64_t> ends;
  for (std::int64_t end : {n, isoVolumeSectors}) {
    for (std::int64_t at : {end - 1, end - 257}) {
      if (end > 0 && at > kAnchorSector && std::find(ends.begin(), ends.end(), at) == ends.end()) ends.push_back(at);
    }
  }
  bool atStart = false, atEnd = false;
  {
    std::uint32_t ms, ml, rs, rl;
    bool c = false;
    if (ReadAnchor(kAnchorSector, &ms, &ml, &rs, &rl, &c)) {
      atStart = true;
      mainSector = ms, mainLength = ml, reserveSector = rs, reserveLength = rl, clean = c, haveAnchor = true;
      used = kAnchorSector;
    }
    for (std::int64_t at : ends) {
      if (!ReadAnchor(at, &ms, &ml, &rs, &rl, &c)) continue;
      atEnd = true;
      if (!haveAnchor || (!clean && c)) {
        mainSector = ms, mainLength = ml, reserveSector = rs, reserveLength = rl, clean = c, haveAnchor = true;
        used = at;
      }
      break;
    }
  }
  if (!haveAnchor) {
    if (volume.announced) findings_.Add("udf-anchors-missing", "", kAnchorSector, -1, -1);
    return volume;
  }
  volume.announced = true;
  // UDF asks for two of the three anchors, but DVD players and many readers look at sector 256 only.
  if (!atStart) findings_.Add("udf-anchor-256-missing", "", kAnchorSector, -1, used);
  if (!atEnd) {
    findings_.Add("udf-anchor-missing", "", n - 1, -1, used,
                  "the image's end (sector " + std::to_string(n - 1) + " or " + std::to_string(n - 257) + ")");
  }

  Sequence main = ReadSequence(mainSector, mainLength);
  Sequence reserve = ReadSequence(reserveSector, reserveLength);
  if (main.read && reserve.read) CompareSequences(main, reserve);
  const Sequence* use = &main;
  for (const Sequence* s : {&main, &reserve}) {
    const char* missing = s->logicalVolume.empty() ? "logical volume descriptor"
                          : s->partitions.empty()  ? "partition descriptor"
                                                   : nullptr;
    if (missing != nullptr) findings_.Add("udf-vds-incomplete", "", s->sector, -1, -1, missing);
  }
  if (main.logicalVolume.empty() || main.partitions.empty()) use = &reserve;
  if (use->logicalVolume.empty() || use->partitions.empty()) return volume;
  if (!SetUpPartitions(*use)) return volume;
  for (const Partition& p : partitions_) {
    const std::int64_t end = static_cast<std::int64_t>(p.start) + p.length;
    volume.partitionEnd = std::max(volume.partitionEnd, end);
  }
  if (volume.partitionEnd > n) findings_.Add("udf-partition-past-end", "", -1, n, volume.partitionEnd);

  const std::uint8_t* lvd = use->logicalVolume.data();
  const std::uint8_t* domain = lvd + offsetof(u::LogicalVolumeDescriptor, domain_identifier);
  if (std::memcmp(domain + 1, "*OSTA UDF Compliant", 19) == 0) {
    const std::uint16_t revision = Get16LE(domain + offsetof(u::EntityId, identifier_suffix));
    if (revision < kLowestRevision || revision > kHighestRevision) {
      findings_.Add("udf-revision", "", use->sector, -1, revision, Revision(revision));
    }
  }
  ReadIntegrity(lvd);

  // UDF 2.2.4.1: the logical volume's contents use holds the file set descriptor's long_ad.
  const std::uint8_t* fsdAd = lvd + offsetof(u::LogicalVolumeDescriptor, logical_volume_contents_use);
  const std::uint32_t fsdBlock = Get32LE(fsdAd + offsetof(u::LongAd, logical_block_number));
  const std::uint16_t fsdReference = Get16LE(fsdAd + offsetof(u::LongAd, partition_reference_number));
  std::int64_t fsdSector = -1;
  std::uint8_t fsd[kSectorSize];
  if (!Absolute(fsdReference, fsdBlock, &fsdSector) || !reader_.Read(fsdSector, 1, fsd) ||
      !Usable(CheckTag(fsd, kSectorSize, u::kTagFileSet, fsdBlock, fsdSector, "", "a file set descriptor"))) {
    findings_.Add("udf-file-set-missing", "", fsdSector, -1, -1);
    return volume;
  }
  const std::uint8_t* rootAd = fsd + offsetof(u::FileSetDescriptor, root_directory_icb);
  Walk(Get16LE(rootAd + offsetof(u::LongAd, partition_reference_number)),
       Get32LE(rootAd + offsetof(u::LongAd, logical_block_number)));
  return volume;
}

}  // namespace

bool DecodeCs0(const std::uint8_t* bytes, std::size_t length, std::string* utf8) {
  utf8->clear();
  if (length == 0) return true;
  const std::uint8_t id = bytes[0];
  std::u16string text;
  if (id == 8 || id == 254) {
    for (std::size_t i = 1; i < length; ++i) text += static_cast<char16_t>(bytes[i]);
  } else if (id == 16 || id == 255) {
    if ((length - 1) % 2 != 0) return false;
    for (std::size_t i = 1; i + 1 < length; i += 2) text += static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
  } else {
    return false;
  }
  *utf8 = EncodeUtf8(text);
  return true;
}

UdfVolume ReadUdf(MetadataReader& reader, ReadFindings& findings, std::int64_t isoVolumeSectors, ReadSide* side) {
  return UdfReader(reader, findings, side).Read(isoVolumeSectors);
}

}  // namespace quarn::datadisc
