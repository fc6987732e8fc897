// The ISO 9660 records this writer stores, as byte arrays at the positions the
// standard gives them, each struct checked for its size and for the offsets the
// writer relies on. "Both-endian" fields hold the number twice, little-endian
// then big-endian (PutBoth16/PutBoth32). A struct is filled zeroed and copied
// into the sector, never cast onto one. Section numbers are those of ISO 9660.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn/burner/Sector.h"

namespace quarn::datadisc::iso9660 {

// 9.1 directory record, up to its identifier (which follows it, then a padding
// byte when the identifier's length is even).
struct DirectoryRecord {
  std::uint8_t length_of_directory_record[1];
  std::uint8_t extended_attribute_record_length[1];
  std::uint8_t location_of_extent[8];  // sector, both-endian
  std::uint8_t data_length[8];         // bytes, both-endian
  std::uint8_t recording_date_and_time[7];
  std::uint8_t file_flags[1];  // 0x02: directory
  std::uint8_t file_unit_size[1];
  std::uint8_t interleave_gap_size[1];
  std::uint8_t volume_sequence_number[4];  // both-endian
  std::uint8_t length_of_file_identifier[1];
};
static_assert(sizeof(DirectoryRecord) == 33, "directory record without its identifier is 33 bytes");
static_assert(offsetof(DirectoryRecord, location_of_extent) == 2, "directory record layout");
static_assert(offsetof(DirectoryRecord, recording_date_and_time) == 18, "directory record layout");
static_assert(offsetof(DirectoryRecord, file_flags) == 25, "directory record layout");
static_assert(offsetof(DirectoryRecord, volume_sequence_number) == 28, "directory record layout");

// 9.4 path table record, up to its identifier (which follows it, then a padding
// byte when the identifier's length is odd).
struct PathTableRecord {
  std::uint8_t length_of_directory_identifier[1];
  std::uint8_t extended_attribute_record_length[1];
  std::uint8_t location_of_extent[4];       // sector, in the table's byte order
  std::uint8_t parent_directory_number[2];  // in the table's byte order
};
static_assert(sizeof(PathTableRecord) == 8, "path table record without its identifier is 8 bytes");

// 8.4 primary volume descriptor; 8.5 (with Joliet's escape sequences) the
// supplementary one, which has the same layout.
struct VolumeDescriptor {
  std::uint8_t volume_descriptor_type[1];  // 1 primary, 2 supplementary
  std::uint8_t standard_identifier[5];     // "CD001"
  std::uint8_t volume_descriptor_version[1];
  std::uint8_t volume_flags[1];
  std::uint8_t system_identifier[32];
  std::uint8_t volume_identifier[32];
  std::uint8_t unused_072[8];
  std::uint8_t volume_space_size[8];  // sectors, both-endian
  std::uint8_t escape_sequences[32];  // supplementary only
  std::uint8_t volume_set_size[4];
  std::uint8_t volume_sequence_number[4];
  std::uint8_t logical_block_size[4];
  std::uint8_t path_table_size[8];  // bytes, both-endian
  std::uint8_t location_of_type_l_path_table[4];
  std::uint8_t location_of_optional_type_l_path_table[4];
  std::uint8_t location_of_type_m_path_table[4];
  std::uint8_t location_of_optional_type_m_path_table[4];
  std::uint8_t root_directory_record[34];  // a directory record with the identifier 0
  std::uint8_t volume_set_identifier[128];
  std::uint8_t publisher_identifier[128];
  std::uint8_t data_preparer_identifier[128];
  std::uint8_t application_identifier[128];
  std::uint8_t copyright_file_identifier[37];
  std::uint8_t abstract_file_identifier[37];
  std::uint8_t bibliographic_file_identifier[37];
  std::uint8_t volume_creation_date_and_time[17];
  std::uint8_t volume_modification_date_and_time[17];
  std::uint8_t volume_expiration_date_and_time[17];
  std::uint8_t volume_effective_date_and_time[17];
  std::uint8_t file_structure_version[1];
  std::uint8_t reserved_882[1];
  std::uint8_t application_use[512];
  std::uint8_t reserved_1395[653];
};
static_assert(sizeof(VolumeDescriptor) == burner::kSectorSize, "a volume descriptor fills its sector");
static_assert(offsetof(VolumeDescriptor, volume_identifier) == 40, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, volume_space_size) == 80, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, escape_sequences) == 88, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, volume_set_size) == 120, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, path_table_size) == 132, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, location_of_type_m_path_table) == 148, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, root_directory_record) == 156, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, volume_set_identifier) == 190, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, copyright_file_identifier) == 702, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, volume_creation_date_and_time) == 813, "volume descriptor layout");
static_assert(offsetof(VolumeDescriptor, file_structure_version) == 881, "volume descriptor layout");

// 8.3 volume descriptor set terminator.
struct VolumeDescriptorSetTerminator {
  std::uint8_t volume_descriptor_type[1];  // 255
  std::uint8_t standard_identifier[5];     // "CD001"
  std::uint8_t volume_descriptor_version[1];
  std::uint8_t reserved[2041];
};
static_assert(sizeof(VolumeDescriptorSetTerminator) == burner::kSectorSize, "the terminator fills its sector");

}  // namespace quarn::datadisc::iso9660
