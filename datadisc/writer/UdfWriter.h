// The UDF 1.02 side of the image: the recognition sequence, the main and the
// reserve volume descriptor sequence, the closed integrity sequence, the anchor
// at sector 256 and at the last sector, and one partition that starts after
// the ISO 9660 structures and runs to the sector before the closing anchor,
// holding the file set, every folder's file entry and identifiers, every file's
// entry, and the file data.
//
// Allocate takes the partition's metadata blocks: the file set descriptor and
// its terminator (blocks 0 and 1), then per folder in the plan's order its file
// entry and its identifiers, then per file (folders in order, entries in
// child-list order) its file entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "datadisc/writer/ImagePlan.h"

namespace quarn::datadisc {

class UdfWriter final : public FileSystemWriter {
 public:
  // Fixed places of the volume structures: the recognition sequence follows the
  // ISO 9660 descriptors; readers look for the anchor at 256 and at the last sector.
  static constexpr std::uint32_t kRecognitionSector = 19;
  static constexpr std::uint32_t kMainSequenceSector = 32;
  static constexpr std::uint32_t kReserveSequenceSector = 48;
  static constexpr std::uint32_t kIntegritySector = 64;
  static constexpr std::uint32_t kAnchorSector = MetadataSpace::kAnchorSector;

  void Allocate(const ImagePlan& plan, MetadataSpace* space) override;
  void WriteMetadata(const ImagePlan& plan, const MetadataWindow& window) const override;
  void WriteLastSector(const ImagePlan& plan, std::uint8_t* sector) const override;

  // After Allocate: the sector of logical block 0.
  std::uint32_t PartitionStart() const { return partitionStart_; }
  // After Allocate: the logical block of the file entry of entry `entry` of folder `folder`.
  std::uint32_t FileEntryBlock(int folder, std::size_t entry) const {
    return entries_[static_cast<std::size_t>(folder)][entry].feBlock;
  }

 private:
  struct FolderBlocks {
    std::uint64_t uniqueId = 0;
    std::uint32_t feBlock = 0;
    std::uint32_t dataBlock = 0;   // first block of its file identifiers
    std::uint32_t dataLength = 0;  // bytes of its file identifiers
  };
  struct EntryBlocks {
    std::uint32_t feBlock = 0;
    std::uint64_t uniqueId = 0;
  };

  std::u16string VolumeSetId(const ImagePlan& plan) const;

  std::uint32_t partitionStart_ = 0;
  std::vector<FolderBlocks> folders_;
  std::vector<std::vector<EntryBlocks>> entries_;  // [folder][entry]
  std::uint32_t files_ = 0;
  std::uint64_t nextUniqueId_ = 0;
};

}  // namespace quarn::datadisc
