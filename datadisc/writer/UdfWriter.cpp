#include "datadisc/writer/UdfWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datadisc/format/Udf.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

namespace {

using burner::kSectorSize;

// Unique ids 1 to 15 are kept free, as UDF asks of writers; the root has 0.
constexpr std::uint64_t kFirstUniqueId = 16;
// The file set descriptor and its terminator take blocks 0 and 1.
constexpr std::uint32_t kFirstEntryBlock = 2;

}  // namespace

void UdfWriter::Allocate(const ImagePlan& plan, MetadataSpace* space) {
  const std::vector<PlannedFolder>& folders = plan.Folders();
  // The partition begins past the anchor at 256 even when the ISO 9660
  // structures end before it.
  space->SkipTo(kAnchorSector + 1);
  partitionStart_ = space->Next();

  std::uint32_t block = kFirstEntryBlock;
  std::uint64_t uniqueId = kFirstUniqueId;
  folders_.assign(folders.size(), FolderBlocks{});
  entries_.assign(folders.size(), {});
  for (std::size_t i = 0; i < folders.size(); ++i) {
    FolderBlocks& folder = folders_[i];
    folder.uniqueId = i == 0 ? 0 : uniqueId++;
    folder.feBlock = block++;
    std::uint64_t length = udf::FileIdentifierLength(0);
    for (const PlannedEntry& entry : folders[i].entries) length += udf::FileIdentifierLength(entry.cs0.size());
    folder.dataLength = static_cast<std::uint32_t>(length);
    folder.dataBlock = block;
    block += SectorsOf(length);
    if (!udf::FitsInFileEntry(length)) throw failure::FileEntryOverflow(folders[i].path);
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    for (const PlannedEntry& entry : folders[i].entries) {
      EntryBlocks blocks;
      if (entry.folder >= 0) {
        blocks.feBlock = folders_[static_cast<std::size_t>(entry.folder)].feBlock;
        blocks.uniqueId = folders_[static_cast<std::size_t>(entry.folder)].uniqueId;
      } else {
        if (!udf::FitsInFileEntry(entry.node->size)) {
          throw failure::FileEntryOverflow((i == 0 ? std::string() : folders[i].path) + "/" + entry.node->name);
        }
        blocks.feBlock = block++;
        blocks.uniqueId = uniqueId++;
        ++files_;
      }
      entries_[i].push_back(blocks);
    }
  }
  nextUniqueId_ = uniqueId;
  space->SkipTo(partitionStart_ + block);
}

std::u16string UdfWriter::VolumeSetId(const ImagePlan& plan) const {
  // UDF wants the first 16 characters to be unique hex digits; derived from
  // the timestamp and the label so that the same input gives the same image.
  // The rest is free: the volume set's own identifier when one is given.
  std::uint32_t hash = 2166136261u;
  for (char16_t c : plan.Label()) hash = (hash ^ c) * 16777619u;
  char digits[20];
  std::snprintf(digits, sizeof(digits), "%08X%08X", static_cast<unsigned>(plan.Timestamp() & 0xFFFFFFFF),
                static_cast<unsigned>(hash));
  const std::u16string& volumeSet = plan.Identifiers().volumeSet;
  return std::u16string(digits, digits + 16) + u" " + (volumeSet.empty() ? plan.Label() : volumeSet);
}

void UdfWriter::WriteMetadata(const ImagePlan& plan, const MetadataWindow& window) const {
  const std::vector<PlannedFolder>& folders = plan.Folders();
  udf::VolumeInfo info;
  info.label = plan.Label();
  info.volumeSetId = VolumeSetId(plan);
  info.timestamp = plan.Timestamp();
  info.partitionStart = partitionStart_;
  info.partitionLength = plan.TotalSectors() - 1 - partitionStart_;
  info.integritySector = kIntegritySector;
  info.rootIcbBlock = folders_[0].feBlock;
  info.files = files_;
  info.directories = static_cast<std::uint32_t>(folders.size());
  info.nextUniqueId = nextUniqueId_;
  if (window.HoldsFixed()) {
    std::uint8_t* image = window.data();
    udf::WriteRecognitionSequence(image + kRecognitionSector * kSectorSize);
    udf::WriteVolumeSequence(image + kMainSequenceSector * kSectorSize, kMainSequenceSector, info);
    udf::WriteVolumeSequence(image + kReserveSequenceSector * kSectorSize, kReserveSequenceSector, info);
    udf::WriteIntegritySequence(image + kIntegritySector * kSectorSize, info);
    udf::WriteAnchor(image + kAnchorSector * kSectorSize, kAnchorSector, kMainSequenceSector, kReserveSequenceSector);
  }

  // Partition blocks are sectors from partitionStart_.
  const auto sectorOf = [this](std::uint32_t block) { return std::uint64_t{partitionStart_} + block; };
  WriteRegion(window, sectorOf(0), kSectorSize, [&](std::uint8_t* sector) { udf::WriteFileSet(sector, 0, info); });
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const FolderBlocks& folder = folders_[i];
    udf::FileEntryInfo entry;
    entry.isDirectory = true;
    entry.size = folder.dataLength;
    entry.firstBlock = folder.dataBlock;
    entry.linkCount = static_cast<std::uint16_t>(1 + folders[i].subfolders);
    entry.uniqueId = folder.uniqueId;
    entry.timestamp = folders[i].time;
    WriteRegion(window, sectorOf(folder.feBlock), kSectorSize, [&](std::uint8_t* sector) {
      if (!udf::WriteFileEntry(sector, folder.feBlock, entry)) throw failure::FileEntryOverflow(folders[i].path);
    });

    if (!window.Overlaps(sectorOf(folder.dataBlock), folder.dataLength)) continue;
    std::vector<std::uint8_t> identifiers;
    identifiers.reserve(folder.dataLength);
    auto tagBlock = [&]() { return folder.dataBlock + static_cast<std::uint32_t>(identifiers.size() / kSectorSize); };
    const FolderBlocks& parent = folders_[static_cast<std::size_t>(folders[i].parent)];
    udf::AppendFileIdentifier(&identifiers, {}, true, true, parent.feBlock, tagBlock());
    for (std::size_t e = 0; e < folders[i].entries.size(); ++e) {
      const PlannedEntry& child = folders[i].entries[e];
      udf::AppendFileIdentifier(&identifiers, child.cs0, child.folder >= 0, false, entries_[i][e].feBlock, tagBlock());
    }
    window.Put(sectorOf(folder.dataBlock), identifiers.data(), identifiers.size());
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    for (std::size_t e = 0; e < folders[i].entries.size(); ++e) {
      const PlannedEntry& child = folders[i].entries[e];
      if (child.folder >= 0) continue;
      const std::uint32_t block = entries_[i][e].feBlock;
      if (!window.Overlaps(sectorOf(block), kSectorSize)) continue;
      udf::FileEntryInfo entry;
      entry.size = child.node->size;
      entry.firstBlock = child.sector - partitionStart_;
      entry.uniqueId = entries_[i][e].uniqueId;
      entry.timestamp = child.time;
      WriteRegion(window, sectorOf(block), kSectorSize, [&](std::uint8_t* sector) {
        if (!udf::WriteFileEntry(sector, block, entry)) {
          throw failure::FileEntryOverflow((i == 0 ? std::string() : folders[i].path) + "/" + child.node->name);
        }
      });
    }
  }
}

void UdfWriter::WriteLastSector(const ImagePlan& plan, std::uint8_t* sector) const {
  udf::WriteAnchor(sector, plan.TotalSectors() - 1, kMainSequenceSector, kReserveSequenceSector);
}

}  // namespace quarn::datadisc
