// The volume half of the UDF reader: the volume recognition sequence, the
// anchors, the main and reserve volume descriptor sequences compared, the
// partitions and their maps, the integrity sequence and the file set, and then
// the walk of the tree (UdfTreeReader.cpp) from the root ICB it names.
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
#include "datadisc/reader/UdfReading.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc::udfread {

namespace {

std::string Revision(std::uint16_t bcd) {
  const char digits[] = {static_cast<char>('0' + ((bcd >> 8) & 0xF)), '.', static_cast<char>('0' + ((bcd >> 4) & 0xF)),
                         static_cast<char>('0' + (bcd & 0xF)), '\0'};
  return (bcd >> 12) != 0 ? std::to_string(bcd >> 12) + digits : std::string(digits);
}

}  // namespace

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
    if (!reader_.Read(at, 1, d.data())) {
      sequence.unreadable = reader_.Unreadable(at);
      break;
    }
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
      // What the unread rest of the sequence records is unknown: neither a
      // missing descriptor nor the open or closed state can be told.
      if (!reader_.Read(at, 1, d)) {
        if (reader_.Unreadable(at)) return;
        break;
      }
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
  // An anchor sector that could not be read has its read-error finding; whether it holds an anchor is unknown.
  const bool startUnread = reader_.Unreadable(kAnchorSector);
  const bool endUnread = std::any_of(ends.begin(), ends.end(), [&](std::int64_t at) { return reader_.Unreadable(at); });
  if (!haveAnchor) {
    if (volume.announced && !startUnread && !endUnread) findings_.Add("udf-anchors-missing", "", kAnchorSector, -1, -1);
    return volume;
  }
  volume.announced = true;
  // UDF asks for two of the three anchors, but DVD players and many readers look at sector 256 only.
  if (!atStart && !startUnread) findings_.Add("udf-anchor-256-missing", "", kAnchorSector, -1, used);
  if (!atEnd && !endUnread) {
    findings_.Add("udf-anchor-missing", "", n - 1, -1, used,
                  "the image's end (sector " + std::to_string(n - 1) + " or " + std::to_string(n - 257) + ")");
  }

  Sequence main = ReadSequence(mainSector, mainLength);
  Sequence reserve = ReadSequence(reserveSector, reserveLength);
  if (main.read && reserve.read && !main.unreadable && !reserve.unreadable) CompareSequences(main, reserve);
  const Sequence* use = &main;
  for (const Sequence* s : {&main, &reserve}) {
    if (s->unreadable) continue;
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
    if (!reader_.Unreadable(fsdSector)) findings_.Add("udf-file-set-missing", "", fsdSector, -1, -1);
    return volume;
  }
  const std::uint8_t* rootAd = fsd + offsetof(u::FileSetDescriptor, root_directory_icb);
  Walk(Get16LE(rootAd + offsetof(u::LongAd, partition_reference_number)),
       Get32LE(rootAd + offsetof(u::LongAd, logical_block_number)));
  return volume;
}

}  // namespace quarn::datadisc::udfread

namespace quarn::datadisc {

UdfVolume ReadUdf(MetadataReader& reader, ReadFindings& findings, std::int64_t isoVolumeSectors, ReadSide* side) {
  return udfread::UdfReader(reader, findings, side).Read(isoVolumeSectors);
}

}  // namespace quarn::datadisc
