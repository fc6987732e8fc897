// The tree half of the UDF reader: from the root ICB down, every file entry
// and extended file entry, its short and long allocation descriptors and
// allocation extents, each folder's file identifiers, walked without recursion.
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datadisc/format/Bytes.h"
#include "datadisc/format/Udf.h"
#include "datadisc/format/UdfDescriptors.h"
#include "datadisc/reader/UdfReading.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc::udfread {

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
        if (!reader_.Charge(kExtentCost)) return;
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
        if (!reader_.Unreadable(sector)) findings_.Add("udf-allocation-chain", file, sector, -1, -1);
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
    if (!reader_.spent() && !reader_.Unreadable(*sector))
      findings_.Add("udf-entry-unreadable", file, *sector, -1, block, "past the image's end");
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
    if (!u::DecodeCs0(name, nameLength, &child.name) || child.name.empty() ||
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

}  // namespace quarn::datadisc::udfread
