// The UDF 1.02 (ECMA-167 with the OSTA profile) records this writer stores, as
// byte arrays at the positions the standard gives them: each field is named
// after the standard, each struct is checked for its size and for the offsets
// the writer relies on. Numbers are little-endian (Put16LE/Put32LE/Put64LE);
// a struct is filled zeroed and copied into the sector, never cast onto one.
// The section numbers are those of ECMA-167 (part/section).
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn/burner/Sector.h"

namespace quarn::datadisc::udf {

// 1/7.2.3 timestamp.
struct Timestamp {
  std::uint8_t type_and_timezone[2];  // type in the top 4 bits, offset in minutes in the low 12
  std::uint8_t year[2];
  std::uint8_t month[1];
  std::uint8_t day[1];
  std::uint8_t hour[1];
  std::uint8_t minute[1];
  std::uint8_t second[1];
  std::uint8_t centiseconds[1];
  std::uint8_t hundreds_of_microseconds[1];
  std::uint8_t microseconds[1];
};
static_assert(sizeof(Timestamp) == 12, "timestamp is 12 bytes");

// 1/7.4 entity identifier (regid).
struct EntityId {
  std::uint8_t flags[1];
  std::uint8_t identifier[23];
  std::uint8_t identifier_suffix[8];
};
static_assert(sizeof(EntityId) == 32, "regid is 32 bytes");

// 1/7.2.1 charspec: which character set a string field uses.
struct Charspec {
  std::uint8_t character_set_type[1];
  std::uint8_t character_set_information[63];
};
static_assert(sizeof(Charspec) == 64, "charspec is 64 bytes");

// 3/7.1 extent descriptor.
struct ExtentAd {
  std::uint8_t extent_length[4];    // bytes
  std::uint8_t extent_location[4];  // sector
};
static_assert(sizeof(ExtentAd) == 8, "extent_ad is 8 bytes");

// 4/14.14.2 long allocation descriptor (with its 4/7.1 lb_addr).
struct LongAd {
  std::uint8_t extent_length[4];  // bytes; the top two bits are the extent type (0: recorded)
  std::uint8_t logical_block_number[4];
  std::uint8_t partition_reference_number[2];
  std::uint8_t implementation_use[6];
};
static_assert(sizeof(LongAd) == 16, "long_ad is 16 bytes");

// 4/14.14.1 short allocation descriptor.
struct ShortAd {
  std::uint8_t extent_length[4];    // bytes; the top two bits are the extent type
  std::uint8_t extent_position[4];  // logical block
};
static_assert(sizeof(ShortAd) == 8, "short_ad is 8 bytes");

// 3/7.2 descriptor tag, the first 16 bytes of every descriptor.
struct DescriptorTag {
  std::uint8_t tag_identifier[2];
  std::uint8_t descriptor_version[2];
  std::uint8_t tag_checksum[1];  // sum of the other 15 bytes of the tag
  std::uint8_t reserved[1];
  std::uint8_t tag_serial_number[2];
  std::uint8_t descriptor_crc[2];
  std::uint8_t descriptor_crc_length[2];  // bytes after the tag that the CRC covers
  std::uint8_t tag_location[4];           // sector, or logical block inside the partition
};
static_assert(sizeof(DescriptorTag) == 16, "descriptor tag is 16 bytes");
static_assert(offsetof(DescriptorTag, tag_checksum) == 4, "descriptor tag layout");
static_assert(offsetof(DescriptorTag, tag_location) == 12, "descriptor tag layout");

// 2/9.1 volume structure descriptor of the recognition sequence ("BEA01", "NSR02", "TEA01").
struct VolumeStructureDescriptor {
  std::uint8_t structure_type[1];
  std::uint8_t standard_identifier[5];
  std::uint8_t structure_version[1];
  std::uint8_t structure_data[2041];
};
static_assert(sizeof(VolumeStructureDescriptor) == burner::kSectorSize,
              "a volume structure descriptor fills its sector");

// 3/10.1 primary volume descriptor.
struct PrimaryVolumeDescriptor {
  DescriptorTag tag;
  std::uint8_t volume_descriptor_sequence_number[4];
  std::uint8_t primary_volume_descriptor_number[4];
  std::uint8_t volume_identifier[32];  // dstring
  std::uint8_t volume_sequence_number[2];
  std::uint8_t maximum_volume_sequence_number[2];
  std::uint8_t interchange_level[2];
  std::uint8_t maximum_interchange_level[2];
  std::uint8_t character_set_list[4];
  std::uint8_t maximum_character_set_list[4];
  std::uint8_t volume_set_identifier[128];  // dstring
  Charspec descriptor_character_set;
  Charspec explanatory_character_set;
  ExtentAd volume_abstract;
  ExtentAd volume_copyright_notice;
  EntityId application_identifier;
  Timestamp recording_date_and_time;
  EntityId implementation_identifier;
  std::uint8_t implementation_use[64];
  std::uint8_t predecessor_volume_descriptor_sequence_location[4];
  std::uint8_t flags[2];
  std::uint8_t reserved[22];
};
static_assert(sizeof(PrimaryVolumeDescriptor) == 512, "PVD is 512 bytes");
static_assert(offsetof(PrimaryVolumeDescriptor, volume_identifier) == 24, "PVD layout");
static_assert(offsetof(PrimaryVolumeDescriptor, volume_set_identifier) == 72, "PVD layout");
static_assert(offsetof(PrimaryVolumeDescriptor, descriptor_character_set) == 200, "PVD layout");
static_assert(offsetof(PrimaryVolumeDescriptor, application_identifier) == 344, "PVD layout");
static_assert(offsetof(PrimaryVolumeDescriptor, recording_date_and_time) == 376, "PVD layout");
static_assert(offsetof(PrimaryVolumeDescriptor, implementation_identifier) == 388, "PVD layout");

// 3/10.4 implementation use volume descriptor, its use field holding the UDF
// logical volume information (UDF 1.02 2.2.7).
struct ImplementationUseVolumeDescriptor {
  DescriptorTag tag;
  std::uint8_t volume_descriptor_sequence_number[4];
  EntityId implementation_identifier;  // "*UDF LV Info"
  Charspec lvi_charset;
  std::uint8_t logical_volume_identifier[128];  // dstring
  std::uint8_t lv_info1[36];
  std::uint8_t lv_info2[36];
  std::uint8_t lv_info3[36];
  EntityId implementation_id;  // the writing implementation
  std::uint8_t implementation_use[128];
};
static_assert(sizeof(ImplementationUseVolumeDescriptor) == 512, "IUVD is 512 bytes");
static_assert(offsetof(ImplementationUseVolumeDescriptor, lvi_charset) == 52, "IUVD layout");
static_assert(offsetof(ImplementationUseVolumeDescriptor, logical_volume_identifier) == 116, "IUVD layout");
static_assert(offsetof(ImplementationUseVolumeDescriptor, implementation_id) == 352, "IUVD layout");

// 3/10.5 partition descriptor.
struct PartitionDescriptor {
  DescriptorTag tag;
  std::uint8_t volume_descriptor_sequence_number[4];
  std::uint8_t partition_flags[2];  // bit 0: space allocated
  std::uint8_t partition_number[2];
  EntityId partition_contents;  // "+NSR02"
  std::uint8_t partition_contents_use[128];
  std::uint8_t access_type[4];                  // 1: read only
  std::uint8_t partition_starting_location[4];  // sector of logical block 0
  std::uint8_t partition_length[4];             // blocks
  EntityId implementation_identifier;
  std::uint8_t implementation_use[128];
  std::uint8_t reserved[156];
};
static_assert(sizeof(PartitionDescriptor) == 512, "PD is 512 bytes");
static_assert(offsetof(PartitionDescriptor, access_type) == 184, "PD layout");
static_assert(offsetof(PartitionDescriptor, implementation_identifier) == 196, "PD layout");

// 3/10.7.2 type 1 partition map.
struct Type1PartitionMap {
  std::uint8_t partition_map_type[1];    // 1
  std::uint8_t partition_map_length[1];  // 6
  std::uint8_t volume_sequence_number[2];
  std::uint8_t partition_number[2];
};
static_assert(sizeof(Type1PartitionMap) == 6, "type 1 partition map is 6 bytes");

// 3/10.6 logical volume descriptor with the one partition map this writer records.
struct LogicalVolumeDescriptor {
  DescriptorTag tag;
  std::uint8_t volume_descriptor_sequence_number[4];
  Charspec descriptor_character_set;
  std::uint8_t logical_volume_identifier[128];  // dstring
  std::uint8_t logical_block_size[4];
  EntityId domain_identifier;
  LongAd logical_volume_contents_use;  // UDF: where the file set descriptor lies
  std::uint8_t map_table_length[4];
  std::uint8_t number_of_partition_maps[4];
  EntityId implementation_identifier;
  std::uint8_t implementation_use[128];
  ExtentAd integrity_sequence_extent;
  Type1PartitionMap partition_map;
};
static_assert(sizeof(LogicalVolumeDescriptor) == 446, "LVD with one type 1 map is 446 bytes");
static_assert(offsetof(LogicalVolumeDescriptor, logical_block_size) == 212, "LVD layout");
static_assert(offsetof(LogicalVolumeDescriptor, logical_volume_contents_use) == 248, "LVD layout");
static_assert(offsetof(LogicalVolumeDescriptor, implementation_identifier) == 272, "LVD layout");
static_assert(offsetof(LogicalVolumeDescriptor, integrity_sequence_extent) == 432, "LVD layout");
static_assert(offsetof(LogicalVolumeDescriptor, partition_map) == 440, "LVD layout");

// 3/10.8 unallocated space descriptor with no extents.
struct UnallocatedSpaceDescriptor {
  DescriptorTag tag;
  std::uint8_t volume_descriptor_sequence_number[4];
  std::uint8_t number_of_allocation_descriptors[4];
};
static_assert(sizeof(UnallocatedSpaceDescriptor) == 24, "USD without extents is 24 bytes");

// 3/10.9 terminating descriptor.
struct TerminatingDescriptor {
  DescriptorTag tag;
  std::uint8_t reserved[496];
};
static_assert(sizeof(TerminatingDescriptor) == 512, "TD is 512 bytes");

// 3/10.2 anchor volume descriptor pointer.
struct AnchorVolumeDescriptorPointer {
  DescriptorTag tag;
  ExtentAd main_volume_descriptor_sequence_extent;
  ExtentAd reserve_volume_descriptor_sequence_extent;
  std::uint8_t reserved[480];
};
static_assert(sizeof(AnchorVolumeDescriptorPointer) == 512, "AVDP is 512 bytes");
static_assert(offsetof(AnchorVolumeDescriptorPointer, main_volume_descriptor_sequence_extent) == 16, "AVDP layout");

// 3/10.10 logical volume integrity descriptor for one partition, its use field
// holding the UDF implementation use (UDF 1.02 2.2.6.4).
struct LogicalVolumeIntegrityDescriptor {
  DescriptorTag tag;
  Timestamp recording_date_and_time;
  std::uint8_t integrity_type[4];  // 1: close
  ExtentAd next_integrity_extent;
  std::uint8_t unique_id[8];  // UDF: the next unique id to hand out
  std::uint8_t reserved_contents_use[24];
  std::uint8_t number_of_partitions[4];
  std::uint8_t length_of_implementation_use[4];
  std::uint8_t free_space_table[4];  // blocks, partition 0
  std::uint8_t size_table[4];        // blocks, partition 0
  EntityId implementation_id;
  std::uint8_t number_of_files[4];
  std::uint8_t number_of_directories[4];
  std::uint8_t minimum_udf_read_revision[2];
  std::uint8_t minimum_udf_write_revision[2];
  std::uint8_t maximum_udf_write_revision[2];
};
static_assert(sizeof(LogicalVolumeIntegrityDescriptor) == 134, "LVID for one partition is 134 bytes");
static_assert(offsetof(LogicalVolumeIntegrityDescriptor, unique_id) == 40, "LVID layout");
static_assert(offsetof(LogicalVolumeIntegrityDescriptor, number_of_partitions) == 72, "LVID layout");
static_assert(offsetof(LogicalVolumeIntegrityDescriptor, implementation_id) == 88, "LVID layout");
static_assert(offsetof(LogicalVolumeIntegrityDescriptor, number_of_files) == 120, "LVID layout");
// The implementation use field runs from the implementation id to the end.
constexpr std::size_t kIntegrityImplementationUseLength =
    sizeof(LogicalVolumeIntegrityDescriptor) - offsetof(LogicalVolumeIntegrityDescriptor, implementation_id);
static_assert(kIntegrityImplementationUseLength == 46, "UDF implementation use of the LVID is 46 bytes");

// 4/14.1 file set descriptor.
struct FileSetDescriptor {
  DescriptorTag tag;
  Timestamp recording_date_and_time;
  std::uint8_t interchange_level[2];
  std::uint8_t maximum_interchange_level[2];
  std::uint8_t character_set_list[4];
  std::uint8_t maximum_character_set_list[4];
  std::uint8_t file_set_number[4];
  std::uint8_t file_set_descriptor_number[4];
  Charspec logical_volume_identifier_character_set;
  std::uint8_t logical_volume_identifier[128];  // dstring
  Charspec file_set_character_set;
  std::uint8_t file_set_identifier[32];  // dstring
  std::uint8_t copyright_file_identifier[32];
  std::uint8_t abstract_file_identifier[32];
  LongAd root_directory_icb;
  EntityId domain_identifier;
  LongAd next_extent;
  std::uint8_t reserved[48];
};
static_assert(sizeof(FileSetDescriptor) == 512, "FSD is 512 bytes");
static_assert(offsetof(FileSetDescriptor, logical_volume_identifier) == 112, "FSD layout");
static_assert(offsetof(FileSetDescriptor, file_set_identifier) == 304, "FSD layout");
static_assert(offsetof(FileSetDescriptor, root_directory_icb) == 400, "FSD layout");
static_assert(offsetof(FileSetDescriptor, domain_identifier) == 416, "FSD layout");

// 4/14.6 ICB tag.
struct IcbTag {
  std::uint8_t prior_recorded_number_of_direct_entries[4];
  std::uint8_t strategy_type[2];
  std::uint8_t strategy_parameter[2];
  std::uint8_t maximum_number_of_entries[2];
  std::uint8_t reserved[1];
  std::uint8_t file_type[1];  // 4: directory, 5: file
  std::uint8_t parent_icb_location[6];
  std::uint8_t flags[2];  // low 3 bits: allocation descriptor type (0: short_ad)
};
static_assert(sizeof(IcbTag) == 20, "ICB tag is 20 bytes");

// 4/14.9 file entry, up to its allocation descriptors (which follow it).
struct FileEntry {
  DescriptorTag tag;
  IcbTag icb_tag;
  std::uint8_t uid[4];
  std::uint8_t gid[4];
  std::uint8_t permissions[4];
  std::uint8_t file_link_count[2];
  std::uint8_t record_format[1];
  std::uint8_t record_display_attributes[1];
  std::uint8_t record_length[4];
  std::uint8_t information_length[8];       // bytes
  std::uint8_t logical_blocks_recorded[8];  // blocks
  Timestamp access_time;
  Timestamp modification_time;
  Timestamp attribute_time;
  std::uint8_t checkpoint[4];
  LongAd extended_attribute_icb;
  EntityId implementation_identifier;
  std::uint8_t unique_id[8];
  std::uint8_t length_of_extended_attributes[4];
  std::uint8_t length_of_allocation_descriptors[4];
};
static_assert(sizeof(FileEntry) == 176, "file entry without its descriptors is 176 bytes");
static_assert(offsetof(FileEntry, icb_tag) == 16, "FE layout");
static_assert(offsetof(FileEntry, uid) == 36, "FE layout");
static_assert(offsetof(FileEntry, information_length) == 56, "FE layout");
static_assert(offsetof(FileEntry, access_time) == 72, "FE layout");
static_assert(offsetof(FileEntry, implementation_identifier) == 128, "FE layout");
static_assert(offsetof(FileEntry, unique_id) == 160, "FE layout");
static_assert(offsetof(FileEntry, length_of_allocation_descriptors) == 172, "FE layout");

// 4/14.4 file identifier descriptor, up to its name (which follows it, then
// padding to a multiple of 4 bytes).
struct FileIdentifierDescriptor {
  DescriptorTag tag;
  std::uint8_t file_version_number[2];
  std::uint8_t file_characteristics[1];  // 0x02 directory, 0x08 parent
  std::uint8_t length_of_file_identifier[1];
  LongAd icb;
  std::uint8_t length_of_implementation_use[2];
};
static_assert(sizeof(FileIdentifierDescriptor) == 38, "file identifier descriptor without its name is 38 bytes");
static_assert(offsetof(FileIdentifierDescriptor, icb) == 20, "FID layout");

}  // namespace quarn::datadisc::udf
