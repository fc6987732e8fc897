#include "datadisc/format/Udf.h"

#include <algorithm>
#include <cstring>

#include "datadisc/format/Bytes.h"
#include "datadisc/tree/Text.h"

namespace quarn::datadisc::udf {

namespace {

using burner::kSectorSize;

constexpr std::uint16_t kDescriptorVersion = 2;  // NSR02, the version UDF 1.02 records
constexpr char kImplementationId[] = "*quarn videodvd";

// Copies the filled descriptor `d` to `out` and finishes its tag over its first
// `length` bytes (the whole struct unless the descriptor is followed by more).
template <typename Descriptor>
void Store(std::uint8_t* out, const Descriptor& d, std::uint16_t identifier, std::uint32_t location,
           std::size_t length = sizeof(Descriptor)) {
  std::memcpy(out, &d, sizeof(Descriptor));
  FinishTag(out, identifier, location, length);
}

void PutTerminator(std::uint8_t* out, std::uint32_t location) {
  const TerminatingDescriptor d{};
  Store(out, d, kTagTerminating, location);
}

}  // namespace

namespace {

// The CRC of each byte value, as the byte alone would leave the register:
// one lookup a byte where the bitwise form takes eight steps (a file entry
// is tagged for every file of the image).
struct CrcTable {
  std::uint16_t entries[256] = {};
  constexpr CrcTable() {
    for (int value = 0; value < 256; ++value) {
      auto crc = static_cast<std::uint16_t>(value << 8);
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
      }
      entries[value] = crc;
    }
  }
};
constexpr CrcTable kCrcTable;

}  // namespace

std::uint16_t Crc(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable.entries[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}

void FinishTag(std::uint8_t* descriptor, std::uint16_t identifier, std::uint32_t location,
               std::size_t descriptorLength) {
  const std::size_t crcLength = descriptorLength - sizeof(DescriptorTag);
  DescriptorTag tag{};
  Put16LE(tag.tag_identifier, identifier);
  Put16LE(tag.descriptor_version, kDescriptorVersion);
  Put16LE(tag.tag_serial_number, 1);
  Put16LE(tag.descriptor_crc, Crc(descriptor + sizeof(DescriptorTag), crcLength));
  Put16LE(tag.descriptor_crc_length, static_cast<std::uint16_t>(crcLength));
  Put32LE(tag.tag_location, location);
  std::memcpy(descriptor, &tag, sizeof(tag));
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < sizeof(DescriptorTag); ++i) {
    if (i != offsetof(DescriptorTag, tag_checksum)) sum = static_cast<std::uint8_t>(sum + descriptor[i]);
  }
  descriptor[offsetof(DescriptorTag, tag_checksum)] = sum;
}

std::vector<std::uint8_t> EncodeCs0(const std::u16string& text) {
  bool narrow = true;
  for (char16_t c : text) {
    if (c > 0xFF) narrow = false;
  }
  std::vector<std::uint8_t> out;
  if (text.empty()) return out;
  out.reserve(1 + text.size() * (narrow ? 1 : 2));
  out.push_back(narrow ? 8 : 16);
  for (char16_t c : text) {
    if (!narrow) out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

std::u16string DstringText(const std::u16string& text, std::size_t fieldLength) {
  // The compression id takes one byte and the length the last one.
  const std::size_t room = fieldLength - 2;
  const std::size_t narrowPrefix = static_cast<std::size_t>(
      std::find_if(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; }) - text.begin());
  if (narrowPrefix == text.size() && text.size() <= room) return text;
  // The longer of the 8-bit prefix and the 16-bit one: "été — 日本" keeps
  // "été " whole rather than half as many characters of it.
  std::size_t wide = std::min(text.size(), room / 2);
  if (wide > 0 && wide < text.size() && text[wide - 1] >= 0xD800 && text[wide - 1] <= 0xDBFF) --wide;
  const std::size_t narrow = std::min(narrowPrefix, room);
  return text.substr(0, wide > narrowPrefix ? std::max(wide, narrow) : narrow);
}

void PutDstring(std::uint8_t* field, std::size_t fieldLength, const std::u16string& text) {
  const std::vector<std::uint8_t> bytes = EncodeCs0(DstringText(text, fieldLength));
  if (bytes.empty()) return;
  std::memcpy(field, bytes.data(), bytes.size());
  field[fieldLength - 1] = static_cast<std::uint8_t>(bytes.size());
}

void PutCharspec(Charspec* field) {
  static const char kInfo[] = "OSTA Compressed Unicode";
  field->character_set_type[0] = 0;  // CS0
  std::memcpy(field->character_set_information, kInfo, sizeof(kInfo) - 1);
}

void PutTimestamp(Timestamp* field, std::int64_t secondsSinceEpoch) {
  const CivilTime t = ToCivil(secondsSinceEpoch);
  Put16LE(field->type_and_timezone, 0x1000);  // type 1 (local time), offset 0 minutes from UTC
  Put16LE(field->year, static_cast<std::uint16_t>(t.year));
  field->month[0] = static_cast<std::uint8_t>(t.month);
  field->day[0] = static_cast<std::uint8_t>(t.day);
  field->hour[0] = static_cast<std::uint8_t>(t.hour);
  field->minute[0] = static_cast<std::uint8_t>(t.minute);
  field->second[0] = static_cast<std::uint8_t>(t.second);
  field->centiseconds[0] = field->hundreds_of_microseconds[0] = field->microseconds[0] = 0;
}

void PutRegid(EntityId* field, const char* identifier, const std::uint8_t* suffix, std::size_t suffixLength) {
  field->flags[0] = 0;
  const std::size_t length = std::strlen(identifier);
  std::memcpy(field->identifier, identifier, length > sizeof(field->identifier) ? sizeof(field->identifier) : length);
  if (suffixLength > sizeof(field->identifier_suffix)) suffixLength = sizeof(field->identifier_suffix);
  if (suffixLength > 0) std::memcpy(field->identifier_suffix, suffix, suffixLength);
}

void PutDomainRegid(EntityId* field) {
  const std::uint8_t suffix[3] = {kUdfRevision & 0xFF, kUdfRevision >> 8, 0};
  PutRegid(field, "*OSTA UDF Compliant", suffix, sizeof(suffix));
}

void PutUdfRegid(EntityId* field, const char* identifier) {
  const std::uint8_t suffix[2] = {kUdfRevision & 0xFF, kUdfRevision >> 8};
  PutRegid(field, identifier, suffix, sizeof(suffix));
}

void PutImplementationRegid(EntityId* field) { PutRegid(field, kImplementationId, nullptr, 0); }

void PutLongAd(LongAd* field, std::uint32_t length, std::uint32_t block) {
  Put32LE(field->extent_length, length);
  Put32LE(field->logical_block_number, block);
  Put16LE(field->partition_reference_number, 0);
}

void PutShortAd(ShortAd* field, std::uint32_t length, std::uint32_t block) {
  Put32LE(field->extent_length, length);
  Put32LE(field->extent_position, block);
}

void WriteVolumeSequence(std::uint8_t* sectors, std::uint32_t firstSector, const VolumeInfo& info) {
  PrimaryVolumeDescriptor primary{};
  Put32LE(primary.volume_descriptor_sequence_number, 0);
  Put32LE(primary.primary_volume_descriptor_number, 0);
  PutDstring(primary.volume_identifier, sizeof(primary.volume_identifier), info.label);
  Put16LE(primary.volume_sequence_number, 1);
  Put16LE(primary.maximum_volume_sequence_number, 1);
  // Interchange level 2: one volume of a volume set.
  Put16LE(primary.interchange_level, 2);
  Put16LE(primary.maximum_interchange_level, 2);
  Put32LE(primary.character_set_list, 1);  // CS0
  Put32LE(primary.maximum_character_set_list, 1);
  PutDstring(primary.volume_set_identifier, sizeof(primary.volume_set_identifier), info.volumeSetId);
  PutCharspec(&primary.descriptor_character_set);
  PutCharspec(&primary.explanatory_character_set);
  PutImplementationRegid(&primary.application_identifier);
  PutTimestamp(&primary.recording_date_and_time, info.timestamp);
  PutImplementationRegid(&primary.implementation_identifier);
  Store(sectors, primary, kTagPrimaryVolume, firstSector);

  // UDF keeps its logical volume information in an implementation use descriptor.
  ImplementationUseVolumeDescriptor use{};
  Put32LE(use.volume_descriptor_sequence_number, 1);
  PutUdfRegid(&use.implementation_identifier, "*UDF LV Info");
  PutCharspec(&use.lvi_charset);
  PutDstring(use.logical_volume_identifier, sizeof(use.logical_volume_identifier), info.label);
  PutImplementationRegid(&use.implementation_id);
  Store(sectors + kSectorSize, use, kTagImplementationUse, firstSector + 1);

  // One read-only partition holds every file.
  PartitionDescriptor partition{};
  Put32LE(partition.volume_descriptor_sequence_number, 2);
  Put16LE(partition.partition_flags, 1);  // allocated
  Put16LE(partition.partition_number, 0);
  PutRegid(&partition.partition_contents, "+NSR02", nullptr, 0);
  Put32LE(partition.access_type, 1);  // read only
  Put32LE(partition.partition_starting_location, info.partitionStart);
  Put32LE(partition.partition_length, info.partitionLength);
  PutImplementationRegid(&partition.implementation_identifier);
  Store(sectors + 2 * kSectorSize, partition, kTagPartition, firstSector + 2);

  LogicalVolumeDescriptor volume{};
  Put32LE(volume.volume_descriptor_sequence_number, 3);
  PutCharspec(&volume.descriptor_character_set);
  PutDstring(volume.logical_volume_identifier, sizeof(volume.logical_volume_identifier), info.label);
  Put32LE(volume.logical_block_size, kSectorSize);
  PutDomainRegid(&volume.domain_identifier);
  PutLongAd(&volume.logical_volume_contents_use, kSectorSize, 0);  // the file set descriptor is logical block 0
  Put32LE(volume.map_table_length, sizeof(Type1PartitionMap));
  Put32LE(volume.number_of_partition_maps, 1);
  PutImplementationRegid(&volume.implementation_identifier);
  // The integrity sequence: the LVID and its terminator.
  Put32LE(volume.integrity_sequence_extent.extent_length, 2 * kSectorSize);
  Put32LE(volume.integrity_sequence_extent.extent_location, info.integritySector);
  volume.partition_map.partition_map_type[0] = 1;
  volume.partition_map.partition_map_length[0] = sizeof(Type1PartitionMap);
  Put16LE(volume.partition_map.volume_sequence_number, 1);
  Put16LE(volume.partition_map.partition_number, 0);
  Store(sectors + 3 * kSectorSize, volume, kTagLogicalVolume, firstSector + 3);

  // Nothing is free on a finished image.
  UnallocatedSpaceDescriptor unallocated{};
  Put32LE(unallocated.volume_descriptor_sequence_number, 4);
  Put32LE(unallocated.number_of_allocation_descriptors, 0);
  Store(sectors + 4 * kSectorSize, unallocated, kTagUnallocatedSpace, firstSector + 4);

  PutTerminator(sectors + 5 * kSectorSize, firstSector + 5);
}

void WriteAnchor(std::uint8_t* sector, std::uint32_t location, std::uint32_t mainSequence,
                 std::uint32_t reserveSequence) {
  // Each sequence extent is 16 sectors long, the least ECMA-167 3/8.4.2.1 allows.
  AnchorVolumeDescriptorPointer anchor{};
  Put32LE(anchor.main_volume_descriptor_sequence_extent.extent_length, 16 * kSectorSize);
  Put32LE(anchor.main_volume_descriptor_sequence_extent.extent_location, mainSequence);
  Put32LE(anchor.reserve_volume_descriptor_sequence_extent.extent_length, 16 * kSectorSize);
  Put32LE(anchor.reserve_volume_descriptor_sequence_extent.extent_location, reserveSequence);
  Store(sector, anchor, kTagAnchor, location);
}

void WriteIntegritySequence(std::uint8_t* sectors, const VolumeInfo& info) {
  LogicalVolumeIntegrityDescriptor integrity{};
  PutTimestamp(&integrity.recording_date_and_time, info.timestamp);
  Put32LE(integrity.integrity_type, 1);  // close integrity descriptor
  Put64LE(integrity.unique_id, info.nextUniqueId);
  Put32LE(integrity.number_of_partitions, 1);
  Put32LE(integrity.length_of_implementation_use, kIntegrityImplementationUseLength);
  Put32LE(integrity.free_space_table, 0);
  Put32LE(integrity.size_table, info.partitionLength);
  PutImplementationRegid(&integrity.implementation_id);
  Put32LE(integrity.number_of_files, info.files);
  Put32LE(integrity.number_of_directories, info.directories);
  Put16LE(integrity.minimum_udf_read_revision, kUdfRevision);
  Put16LE(integrity.minimum_udf_write_revision, kUdfRevision);
  Put16LE(integrity.maximum_udf_write_revision, kUdfRevision);
  Store(sectors, integrity, kTagIntegrity, info.integritySector);
  PutTerminator(sectors + kSectorSize, info.integritySector + 1);
}

void WriteFileSet(std::uint8_t* blocks, std::uint32_t block, const VolumeInfo& info) {
  FileSetDescriptor fileSet{};
  PutTimestamp(&fileSet.recording_date_and_time, info.timestamp);
  Put16LE(fileSet.interchange_level, 3);
  Put16LE(fileSet.maximum_interchange_level, 3);
  Put32LE(fileSet.character_set_list, 1);
  Put32LE(fileSet.maximum_character_set_list, 1);
  Put32LE(fileSet.file_set_number, 0);
  Put32LE(fileSet.file_set_descriptor_number, 0);
  PutCharspec(&fileSet.logical_volume_identifier_character_set);
  PutDstring(fileSet.logical_volume_identifier, sizeof(fileSet.logical_volume_identifier), info.label);
  PutCharspec(&fileSet.file_set_character_set);
  PutDstring(fileSet.file_set_identifier, sizeof(fileSet.file_set_identifier), info.label);
  PutLongAd(&fileSet.root_directory_icb, kSectorSize, info.rootIcbBlock);
  PutDomainRegid(&fileSet.domain_identifier);
  Store(blocks, fileSet, kTagFileSet, block);
  PutTerminator(blocks + kSectorSize, block + 1);
}

std::uint64_t ExtentCount(std::uint64_t size) {
  return size == 0 ? 0 : (size + kMaxExtentLength - 1) / kMaxExtentLength;
}

bool FitsInFileEntry(std::uint64_t size) {
  return sizeof(FileEntry) + ExtentCount(size) * sizeof(ShortAd) <= kSectorSize;
}

bool WriteFileEntry(std::uint8_t* block, std::uint32_t location, const FileEntryInfo& info) {
  if (!FitsInFileEntry(info.size)) return false;
  const std::uint64_t extents = ExtentCount(info.size);
  const std::uint64_t adLength = extents * sizeof(ShortAd);
  FileEntry entry{};
  // Strategy 4: one direct entry; flags 0: short_ads, nothing else.
  Put32LE(entry.icb_tag.prior_recorded_number_of_direct_entries, 0);
  Put16LE(entry.icb_tag.strategy_type, 4);
  Put16LE(entry.icb_tag.strategy_parameter, 0);
  Put16LE(entry.icb_tag.maximum_number_of_entries, 1);
  entry.icb_tag.file_type[0] = info.isDirectory ? 4 : 5;
  Put16LE(entry.icb_tag.flags, 0);
  Put32LE(entry.uid, 0xFFFFFFFFu);  // not specified
  Put32LE(entry.gid, 0xFFFFFFFFu);  // not specified
  // Read for everyone; folders also "execute" (search). Nothing is writable on a pressed disc.
  Put32LE(entry.permissions, info.isDirectory ? 0x14A5u : 0x1084u);
  Put16LE(entry.file_link_count, info.linkCount);
  Put64LE(entry.information_length, info.size);
  Put64LE(entry.logical_blocks_recorded, (info.size + kSectorSize - 1) / kSectorSize);
  PutTimestamp(&entry.access_time, info.timestamp);
  PutTimestamp(&entry.modification_time, info.timestamp);
  PutTimestamp(&entry.attribute_time, info.timestamp);
  Put32LE(entry.checkpoint, 1);
  PutImplementationRegid(&entry.implementation_identifier);
  Put64LE(entry.unique_id, info.uniqueId);
  Put32LE(entry.length_of_extended_attributes, 0);
  Put32LE(entry.length_of_allocation_descriptors, static_cast<std::uint32_t>(adLength));
  std::memcpy(block, &entry, sizeof(entry));
  std::uint64_t remaining = info.size;
  std::uint32_t next = info.firstBlock;
  for (std::uint64_t i = 0; i < extents; ++i) {
    const std::uint32_t length =
        remaining > kMaxExtentLength ? kMaxExtentLength : static_cast<std::uint32_t>(remaining);
    ShortAd extent{};
    PutShortAd(&extent, length, next);
    std::memcpy(block + sizeof(FileEntry) + sizeof(ShortAd) * i, &extent, sizeof(extent));
    next += kMaxExtentLength / kSectorSize;
    remaining -= length;
  }
  FinishTag(block, kTagFileEntry, location, sizeof(FileEntry) + static_cast<std::size_t>(adLength));
  return true;
}

std::size_t FileIdentifierLength(std::size_t nameLength) {
  return (sizeof(FileIdentifierDescriptor) + nameLength + 3) / 4 * 4;
}

void AppendFileIdentifier(std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>& name, bool isDirectory,
                          bool isParent, std::uint32_t icbBlock, std::uint32_t tagBlock) {
  const std::size_t length = FileIdentifierLength(name.size());
  const std::size_t start = out->size();
  out->resize(start + length, 0);
  std::uint8_t* d = out->data() + start;
  FileIdentifierDescriptor identifier{};
  Put16LE(identifier.file_version_number, 1);
  identifier.file_characteristics[0] = static_cast<std::uint8_t>((isDirectory ? 0x02 : 0) | (isParent ? 0x08 : 0));
  identifier.length_of_file_identifier[0] = static_cast<std::uint8_t>(name.size());
  PutLongAd(&identifier.icb, kSectorSize, icbBlock);
  Put16LE(identifier.length_of_implementation_use, 0);
  std::memcpy(d, &identifier, sizeof(identifier));
  if (!name.empty()) std::memcpy(d + sizeof(identifier), name.data(), name.size());
  FinishTag(d, kTagFileIdentifier, tagBlock, length);
}

void WriteRecognitionSequence(std::uint8_t* sectors) {
  static const char* const kIdentifiers[3] = {"BEA01", "NSR02", "TEA01"};
  for (int i = 0; i < 3; ++i) {
    VolumeStructureDescriptor d{};
    d.structure_type[0] = 0;
    std::memcpy(d.standard_identifier, kIdentifiers[i], sizeof(d.standard_identifier));
    d.structure_version[0] = 1;
    std::memcpy(sectors + i * kSectorSize, &d, sizeof(d));
  }
}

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

}  // namespace quarn::datadisc::udf
