// The image reader behind burner::IDiscImage (include/quarn/burner/DiscImage.h):
// it reads the ISO 9660 side first (its volume size tells where the closing
// UDF anchor lies when data follows the volume), then the UDF side, then
// compares what each side records and builds the tree of stream nodes from
// the side that GetFile reports. The streams read against one StreamBudget;
// once it is spent, the findings end with a data-budget finding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datadisc/reader/ImageFileStream.h"
#include "datadisc/reader/ImageRead.h"
#include "datadisc/reader/ImageSource.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::datadisc {

class DiscImage final : public burner::IDiscImage {
 public:
  DiscImage() { Reset(); }

  bool Open(const char* path) override;
  // Open over a source made by the caller (bytes in memory, say); `name` stands for the path in messages.
  bool OpenSource(std::shared_ptr<ImageSource> source, const std::string& name);
  const char* GetOpenErrorText() override { return openError_.c_str(); }
  std::uint32_t GetFileSystems() override { return fileSystems_; }
  std::int64_t GetImageSectors() override { return imageSectors_; }
  std::int64_t GetVolumeSectors() override { return volumeSectors_; }
  std::uint32_t GetFindingCount() override;
  bool GetFinding(std::uint32_t index, burner::DiscImageFinding* finding) override;
  std::uint32_t GetFileCount() override { return GetSideFileCount(primary_); }
  bool GetFile(std::uint32_t index, burner::DiscImageFile* file) override { return GetSideFile(primary_, index, file); }
  bool GetFileExtent(std::uint32_t index, std::uint32_t extent, burner::DiscImageExtent* out) override;
  std::uint32_t GetSideFileCount(std::uint32_t fileSystem) override;
  bool GetSideFile(std::uint32_t fileSystem, std::uint32_t index, burner::DiscImageFile* file) override;
  bool GetRoot(burner::IDataFile** root) override;
  bool ReadSectors(std::int64_t sector, std::uint32_t count, void* buffer) override;
  std::uint64_t GetBytesRead() override { return source_ ? source_->bytesRead() : 0; }
  std::uint32_t GetReadError() override { return readError_; }
  void Release() override;

 private:
  // A file of one side, with the sides that record it.
  struct SideFile {
    std::int32_t entry = -1;  // its index in the side's entries
    std::uint32_t fileSystems = 0;
    std::int32_t match = -1;  // the primary side's file it matches, -1 for none (other sides)
  };
  struct Side {
    std::uint32_t bit = 0;
    const char* name = "";
    ReadSide read;
    std::vector<SideFile> files;
  };

  ~DiscImage() override = default;
  void Reset();
  Side* SideOf(std::uint32_t fileSystem);
  void Compare(Side& other);
  // The sector after the last one any side's extents take.
  std::int64_t FilesReach() const;
  void CheckExtents();
  void CheckOverlaps();
  bool BuildTree();
  // Adds the data-budget finding once the streams have spent their budget.
  void NoteSpentBudget();

  std::shared_ptr<ImageSource> source_;
  std::string openError_;
  std::uint32_t fileSystems_ = 0;
  std::int64_t imageSectors_ = 0;
  std::int64_t volumeSectors_ = -1;
  ReadFindings findings_;
  bool metadataUnreadable_ = false;                     // Open met sectors it could not read
  platform::ErrorCode readError_ = platform::kSuccess;  // of the last ReadSectors
  Side sides_[3];
  std::uint32_t primary_ = 0;
  Ref<burner::IDataFile> root_;
  std::shared_ptr<StreamBudget> streamBudget_;  // the tree's streams', made with the tree
  bool budgetNoted_ = false;
};

}  // namespace quarn::datadisc
