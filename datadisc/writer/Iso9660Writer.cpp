#include "datadisc/writer/Iso9660Writer.h"

#include <algorithm>

#include "datadisc/format/Iso9660.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

namespace {

using burner::kSectorSize;

// ISO 9660 numbers folders in its path tables with 16 bits.
constexpr std::size_t kMaxFolders = 65535;

// Path table order (ISO 9660 6.9.1): by level, then by parent number, then by name.
std::vector<int> PathTableOrder(const std::vector<PlannedFolder>& folders, bool joliet) {
  std::vector<int> order{0};
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::vector<int> children;
    for (const PlannedEntry& entry : folders[order[i]].entries) {
      if (entry.folder >= 0) children.push_back(entry.folder);
    }
    std::sort(children.begin(), children.end(), [&folders, joliet](int a, int b) {
      return joliet ? iso9660::JolietLess(folders[a].jolietName, folders[b].jolietName)
                    : iso9660::LevelOneLess(folders[a].isoName, folders[b].isoName);
    });
    order.insert(order.end(), children.begin(), children.end());
  }
  return order;
}

std::vector<std::uint8_t> FolderIdentifier(const std::vector<PlannedFolder>& folders, int folder, bool joliet) {
  if (folder == 0) return {0};
  return joliet ? iso9660::JolietIdentifier(folders[folder].jolietName)
                : iso9660::LevelOneIdentifier(folders[folder].isoName);
}

// A folder's entries as one side lists them.
std::vector<const PlannedEntry*> SortedEntries(const PlannedFolder& folder, bool joliet) {
  std::vector<const PlannedEntry*> sorted;
  for (const PlannedEntry& entry : folder.entries) sorted.push_back(&entry);
  std::stable_sort(sorted.begin(), sorted.end(), [joliet](const PlannedEntry* a, const PlannedEntry* b) {
    return joliet ? iso9660::JolietLess(a->jolietName, b->jolietName) : iso9660::LevelOneLess(a->isoName, b->isoName);
  });
  return sorted;
}

// The bytes of a directory's records packed into sectors: a record never
// crosses a sector boundary (ISO 9660 6.8.1.1).
std::uint32_t DirectoryBytes(const PlannedFolder& folder, bool joliet) {
  std::vector<std::size_t> lengths{1, 1};  // "." and ".."
  for (const PlannedEntry* entry : SortedEntries(folder, joliet)) {
    lengths.push_back(joliet ? entry->jolietName.size() * 2 : entry->isoName.size());
  }
  std::uint32_t sectors = 1;
  std::uint32_t used = 0;
  for (std::size_t length : lengths) {
    const std::uint32_t record = static_cast<std::uint32_t>(iso9660::DirectoryRecordLength(length));
    if (used + record > kSectorSize) {
      ++sectors;
      used = 0;
    }
    used += record;
  }
  return sectors * kSectorSize;
}

}  // namespace

void Iso9660Writer::Allocate(const ImagePlan& plan, MetadataSpace* space) {
  const std::vector<PlannedFolder>& folders = plan.Folders();
  if (folders.size() > kMaxFolders) throw failure::TooManyFolders();
  for (Side* side : {&iso_, &joliet_}) {
    const bool joliet = side == &joliet_;
    side->order = PathTableOrder(folders, joliet);
    for (int folder : side->order) {
      side->pathTableSize += iso9660::PathTableRecordLength(FolderIdentifier(folders, folder, joliet).size());
    }
  }
  for (Side* side : {&iso_, &joliet_}) {
    side->pathTableL = space->Take(SectorsOf(side->pathTableSize));
    side->pathTableM = space->Take(SectorsOf(side->pathTableSize));
  }
  for (bool joliet : {false, true}) {
    std::vector<Directory>& directories = joliet ? jolietDirectories_ : isoDirectories_;
    directories.assign(folders.size(), Directory{});
    for (std::size_t i = 0; i < folders.size(); ++i) {
      directories[i].length = DirectoryBytes(folders[i], joliet);
      directories[i].sector = space->Take(directories[i].length / kSectorSize);
    }
  }
}

void Iso9660Writer::WriteDirectory(const ImagePlan& plan, const MetadataWindow& window, int folder, bool joliet) const {
  const PlannedFolder& planned = plan.Folders()[static_cast<std::size_t>(folder)];
  const Directory& self = DirectoryOf(folder, joliet);
  WriteRegion(window, self.sector, self.length, [&](std::uint8_t* base) {
    std::uint32_t offset = 0;
    auto put = [&](const std::vector<std::uint8_t>& identifier, std::uint32_t extent, std::uint32_t length,
                   bool isFolder, std::int64_t time) {
      const std::uint32_t record = static_cast<std::uint32_t>(iso9660::DirectoryRecordLength(identifier.size()));
      if (offset % kSectorSize + record > kSectorSize) offset = (offset / kSectorSize + 1) * kSectorSize;
      iso9660::PutDirectoryRecord(base + offset, identifier, extent, length, isFolder, time);
      offset += record;
    };
    const Directory& parent = DirectoryOf(planned.parent, joliet);
    put({0}, self.sector, self.length, true, planned.time);
    put({1}, parent.sector, parent.length, true, plan.Folders()[static_cast<std::size_t>(planned.parent)].time);
    for (const PlannedEntry* entry : SortedEntries(planned, joliet)) {
      const std::vector<std::uint8_t> identifier =
          joliet ? iso9660::JolietIdentifier(entry->jolietName) : iso9660::LevelOneIdentifier(entry->isoName);
      if (entry->folder >= 0) {
        const Directory& child = DirectoryOf(entry->folder, joliet);
        put(identifier, child.sector, child.length, true, entry->time);
      } else {
        put(identifier, entry->sector, static_cast<std::uint32_t>(entry->node->size), false, entry->time);
      }
    }
  });
}

void Iso9660Writer::WritePathTables(const ImagePlan& plan, const MetadataWindow& window, bool joliet) const {
  const std::vector<PlannedFolder>& folders = plan.Folders();
  const Side& side = SideOf(joliet);
  std::vector<std::uint16_t> numbers(folders.size(), 0);
  for (std::size_t i = 0; i < side.order.size(); ++i) numbers[side.order[i]] = static_cast<std::uint16_t>(i + 1);
  for (bool bigEndian : {false, true}) {
    WriteRegion(window, bigEndian ? side.pathTableM : side.pathTableL, side.pathTableSize, [&](std::uint8_t* out) {
      for (int folder : side.order) {
        out +=
            iso9660::PutPathTableRecord(out, FolderIdentifier(folders, folder, joliet),
                                        DirectoryOf(folder, joliet).sector, numbers[folders[folder].parent], bigEndian);
      }
    });
  }
}

void Iso9660Writer::WriteMetadata(const ImagePlan& plan, const MetadataWindow& window) const {
  std::uint8_t* metadata = window.HoldsFixed() ? window.data() : nullptr;
  for (bool joliet : {false, true}) {
    const Side& side = SideOf(joliet);
    iso9660::VolumeInfo info;
    info.joliet = joliet;
    info.label = plan.Label();
    info.ids = plan.Identifiers();
    info.volumeSectors = plan.TotalSectors();
    info.pathTableSize = static_cast<std::uint32_t>(side.pathTableSize);
    info.pathTableL = side.pathTableL;
    info.pathTableM = side.pathTableM;
    info.rootExtent = DirectoryOf(0, joliet).sector;
    info.rootLength = DirectoryOf(0, joliet).length;
    info.timestamp = plan.Timestamp();
    info.rootTime = plan.Folders()[0].time;
    if (metadata != nullptr) {
      iso9660::WriteVolumeDescriptor(metadata + (joliet ? kJolietSector : kPrimarySector) * kSectorSize, info);
    }
    WritePathTables(plan, window, joliet);
    for (std::size_t folder = 0; folder < plan.Folders().size(); ++folder) {
      WriteDirectory(plan, window, static_cast<int>(folder), joliet);
    }
  }
  if (metadata != nullptr) iso9660::WriteTerminator(metadata + kTerminatorSector * kSectorSize);
}

}  // namespace quarn::datadisc
