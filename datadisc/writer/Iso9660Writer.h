// The ISO 9660 side of the image, with its Joliet twin: both volume
// descriptors and the terminator, a little- and a big-endian path table for
// each, and every directory twice (level 1 names, then Joliet names). Both
// sides describe the same file extents as UDF.
//
// Allocate takes, in order: the four path tables (primary L, M, Joliet L, M),
// the primary directories of every folder, the Joliet directories of every
// folder, all in the plan's folder order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "datadisc/writer/ImagePlan.h"

namespace quarn::datadisc {

class Iso9660Writer final : public FileSystemWriter {
 public:
  // Fixed places of the volume descriptor set: it starts at sector 16, after
  // the system area.
  static constexpr std::uint32_t kPrimarySector = 16;
  static constexpr std::uint32_t kJolietSector = 17;
  static constexpr std::uint32_t kTerminatorSector = 18;

  // Where one side (primary or Joliet) records a folder.
  struct Directory {
    std::uint32_t sector = 0;
    std::uint32_t length = 0;  // bytes, whole sectors
  };

  void Allocate(const ImagePlan& plan, MetadataSpace* space) override;
  void WriteMetadata(const ImagePlan& plan, const MetadataWindow& window) const override;
  void WriteLastSector(const ImagePlan&, std::uint8_t*) const override {}

  // After Allocate: where folder `folder` of the plan lies on one side.
  const Directory& DirectoryOf(int folder, bool joliet) const {
    return joliet ? jolietDirectories_[static_cast<std::size_t>(folder)]
                  : isoDirectories_[static_cast<std::size_t>(folder)];
  }

 private:
  struct Side {
    std::vector<int> order;  // folders in path table order
    std::size_t pathTableSize = 0;
    std::uint32_t pathTableL = 0;
    std::uint32_t pathTableM = 0;
  };

  const Side& SideOf(bool joliet) const { return joliet ? joliet_ : iso_; }
  void WriteDirectory(const ImagePlan& plan, const MetadataWindow& window, int folder, bool joliet) const;
  void WritePathTables(const ImagePlan& plan, const MetadataWindow& window, bool joliet) const;

  Side iso_;
  Side joliet_;
  std::vector<Directory> isoDirectories_;
  std::vector<Directory> jolietDirectories_;
};

}  // namespace quarn::datadisc
