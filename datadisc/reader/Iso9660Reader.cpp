#include "datadisc/reader/Iso9660Reader.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datadisc/format/Bytes.h"
#include "datadisc/format/Iso9660Descriptors.h"
#include "datadisc/tree/Text.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

namespace {

using burner::kSectorSize;
namespace iso = iso9660;

constexpr std::int64_t kFirstDescriptor = 16;
// Volume descriptors before the terminator: a real set holds two to four.
constexpr int kMaxDescriptors = 64;

constexpr std::uint8_t kFlagDirectory = 0x02;
constexpr std::uint8_t kFlagAssociated = 0x04;   // ISO 9660 9.1.6: another file's attached data, not a file itself
constexpr std::uint8_t kFlagMultiExtent = 0x80;  // ISO 9660 9.1.6: more extents of this file follow

// The ISO 9660 form of a number stored twice; false when the two copies differ.
bool Both32(const std::uint8_t* p, std::uint32_t* value) {
  *value = Get32LE(p);
  return Get32BE(p + 4) == *value;
}

struct Child {
  ReadEntry entry;
  std::int64_t location = -1;  // a folder's recorded extent (what the path tables give)
  std::int64_t recordSector = -1;
};

struct Frame {
  std::vector<Child> children;
  std::size_t next = 0;
  std::int32_t folder = -1;
  std::string path;
  std::int64_t extent = -1;
};

class TreeReader {
 public:
  TreeReader(MetadataReader& reader, ReadFindings& findings, bool joliet, ReadSide* side)
      : reader_(reader), findings_(findings), joliet_(joliet), side_(side) {}

  void Read(const std::uint8_t* descriptor);

 private:
  const char* Side() const { return joliet_ ? "Joliet" : "ISO 9660"; }
  bool Name(const std::uint8_t* id, std::size_t length, bool isFolder, std::string* name);
  void ReadFolder(std::int64_t extent, std::uint64_t length, const std::string& path, std::vector<Child>* children);
  void CheckPathTable(const std::uint8_t* descriptor);
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> ParseTable(std::uint32_t sector, std::uint32_t size,
                                                                          bool bigEndian, const std::string& table,
                                                                          bool* read);

  MetadataReader& reader_;
  ReadFindings& findings_;
  bool joliet_;
  ReadSide* side_;
  std::map<std::string, std::int64_t> folders_;  // path ("/" the root) => recorded extent
};

bool TreeReader::Name(const std::uint8_t* id, std::size_t length, bool isFolder, std::string* name) {
  if (joliet_) {
    if (length % 2 != 0) return false;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < length; i += 2) text += static_cast<char16_t>((id[i] << 8) | id[i + 1]);
    *name = EncodeUtf8(text);
  } else {
    name->assign(reinterpret_cast<const char*>(id), length);
  }
  // The version (";1") is no part of the name a path uses, nor the dot of a file without an extension.
  if (!isFolder) {
    const std::size_t semicolon = name->rfind(';');
    if (semicolon != std::string::npos) name->erase(semicolon);
    if (!joliet_ && !name->empty() && name->back() == '.') name->pop_back();
  }
  return !name->empty() && name->find_first_of(std::string("/\0", 2)) == std::string::npos;
}

void TreeReader::ReadFolder(std::int64_t extent, std::uint64_t length, const std::string& path,
                            std::vector<Child>* children) {
  const std::string display = path.empty() ? "/" : path;
  std::uint8_t d[kSectorSize];
  const std::uint64_t sectors = (length + kSectorSize - 1) / kSectorSize;
  // The child whose last extent is still to come (a multi-extent file), or none.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t open = kNone;
  for (std::uint64_t s = 0; s < sectors; ++s) {
    const std::int64_t sector = extent + static_cast<std::int64_t>(s);
    if (!reader_.Read(sector, 1, d)) return;
    const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(kSectorSize, length - s * kSectorSize));
    std::size_t at = 0;
    while (at < used) {
      const std::uint8_t* r = d + at;
      const std::size_t recordLength = r[0];
      if (recordLength == 0) break;  // ISO 9660 6.8.1.1: records do not cross a sector; the rest is padding
      const std::size_t idLength = at + sizeof(iso::DirectoryRecord) <= used ? r[32] : 0;
      if (recordLength < sizeof(iso::DirectoryRecord) + 1 || at + recordLength > used ||
          sizeof(iso::DirectoryRecord) + idLength > recordLength) {
        findings_.Add("iso-directory-record", display, sector, -1, static_cast<std::int64_t>(recordLength),
                      "its length does not fit its identifier or its sector");
        break;
      }
      at += recordLength;
      const std::uint8_t* id = r + sizeof(iso::DirectoryRecord);
      if (idLength == 1 && (id[0] == 0 || id[0] == 1)) continue;  // "." and ".."
      std::uint32_t location = 0, bytes = 0;
      if (!Both32(r + offsetof(iso::DirectoryRecord, location_of_extent), &location) ||
          !Both32(r + offsetof(iso::DirectoryRecord, data_length), &bytes)) {
        findings_.Add("iso-directory-record", display, sector, -1, -1, "its two byte orders disagree");
      }
      const std::uint8_t flags = r[offsetof(iso::DirectoryRecord, file_flags)];
      if ((flags & kFlagAssociated) != 0) continue;
      const bool isFolder = (flags & kFlagDirectory) != 0;
      std::string name;
      if (!Name(id, idLength, isFolder, &name)) {
        findings_.Add("iso-name", display + "/" + name, sector, -1, -1, std::string(Side()) + " identifier");
        open = kNone;
        continue;
      }
      // The data begins after the extended attribute record (ISO 9660 9.1.2, in blocks).
      const std::int64_t data = static_cast<std::int64_t>(location) + r[1];
      if (open != kNone && (*children)[open].entry.name == name && !isFolder) {
        ReadEntry& continued = (*children)[open].entry;
        if (bytes > 0) continued.extents.push_back({data, bytes});
        continued.bytes += bytes;
      } else {
        // Paths are charged too: a deep tree of long names would otherwise cost far more than its sectors.
        if (!reader_.CountEntry() || !reader_.Charge(path.size() + 1 + name.size())) return;
        Child child;
        child.entry.name = name;
        child.entry.path = path + "/" + name;
        child.entry.isFolder = isFolder;
        child.entry.bytes = bytes;
        if (bytes > 0 || isFolder) child.entry.extents.push_back({data, bytes});
        std::int64_t modified = 0;
        if (IsoRecordTime(r + offsetof(iso::DirectoryRecord, recording_date_and_time), &modified)) {
          child.entry.modified = modified;
        }
        child.location = location;
        child.recordSector = sector;
        children->push_back(std::move(child));
      }
      open = (flags & kFlagMultiExtent) != 0 && !isFolder ? children->size() - 1 : kNone;
    }
  }
}

std::map<std::int64_t, std::pair<std::string, std::int64_t>> TreeReader::ParseTable(std::uint32_t sector,
                                                                                    std::uint32_t size, bool bigEndian,
                                                                                    const std::string& table,
                                                                                    bool* read) {
  // Record number => (path, extent).
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> records;
  *read = false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t d[kSectorSize];
  for (std::uint32_t done = 0; done < size; done += kSectorSize) {
    const std::int64_t at = static_cast<std::int64_t>(sector) + done / kSectorSize;
    if (!reader_.Read(at, 1, d)) {
      if (!reader_.Unreadable(at))
        findings_.Add("iso-path-table", "", sector, -1, -1, "the " + table + " path table lies past the image's end");
      return records;
    }
    bytes.insert(bytes.end(), d, d + std::min<std::uint32_t>(kSectorSize, size - done));
  }
  *read = true;
  // Record number => depth below the root, to cut a chain of parents as the directory walk cuts nesting.
  std::map<std::int64_t, std::size_t> depths;
  std::size_t at = 0;
  for (std::int64_t number = 1; at + sizeof(iso::PathTableRecord) <= bytes.size(); ++number) {
    const std::uint8_t* r = bytes.data() + at;
    const std::size_t idLength = r[0];
    if (idLength == 0 || at + sizeof(iso::PathTableRecord) + idLength > bytes.size()) break;
    const std::uint32_t extent = bigEndian ? Get32BE(r + 2) : Get32LE(r + 2);
    const std::uint16_t parent = bigEndian ? static_cast<std::uint16_t>((r[6] << 8) | r[7]) : Get16LE(r + 6);
    const std::uint8_t* id = r + sizeof(iso::PathTableRecord);
    at += sizeof(iso::PathTableRecord) + idLength + (idLength % 2);
    std::string path = "/";
    if (number > 1) {
      std::string name;
      const auto up = records.find(parent);
      // ISO 9660 6.9.1: a parent comes before its children.
      if (up == records.end() || parent >= number || !Name(id, idLength, true, &name)) {
        findings_.Add("iso-path-table", "", sector, -1, number,
                      "record " + std::to_string(number) + " of the " + table + " path table names no earlier parent");
        continue;
      }
      const std::size_t depth = depths[parent] + 1;
      if (depth > kMaxDirectoryDepth) {
        findings_.Add("directory-depth", up->second.first + "/" + name, extent,
                      static_cast<std::int64_t>(kMaxDirectoryDepth), -1, "the " + table + " path table");
        break;
      }
      path = (up->second.first == "/" ? std::string() : up->second.first) + "/" + name;
      // Each record's path is built whole: a chain of parents would otherwise cost the square of its length.
      if (!reader_.Charge(path.size())) break;
      depths[number] = depth;
    }
    records[number] = {path, extent};
  }
  return records;
}

void TreeReader::CheckPathTable(const std::uint8_t* descriptor) {
  std::uint32_t size = 0;
  Both32(descriptor + offsetof(iso::VolumeDescriptor, path_table_size), &size);
  const std::uint32_t l = Get32LE(descriptor + offsetof(iso::VolumeDescriptor, location_of_type_l_path_table));
  const std::uint32_t m = Get32BE(descriptor + offsetof(iso::VolumeDescriptor, location_of_type_m_path_table));
  const std::string side = joliet_ ? "Joliet " : "";
  bool readL = false, readM = false;
  const auto tableL = ParseTable(l, size, false, side + "type L", &readL);
  const auto tableM = ParseTable(m, size, true, side + "type M", &readM);
  // A table cut short by the budget, or a table or folder that could not be read, says nothing of the folders.
  if (reader_.spent() || reader_.anyUnreadable()) return;
  if (readL && readM && tableL != tableM) {
    findings_.Add("iso-path-table", "", m, -1, -1, "the " + side + "type M path table differs from the type L one");
  }
  if (!readL) return;
  std::map<std::string, std::int64_t> listed;
  for (const auto& [number, record] : tableL) listed[record.first] = record.second;
  for (const auto& [path, extent] : folders_) {
    const auto found = listed.find(path);
    if (found == listed.end()) {
      findings_.Add("iso-path-table", path, l, extent, -1, "the " + side + "type L path table leaves the folder out");
    } else if (found->second != extent) {
      findings_.Add("iso-path-table", path, l, extent, found->second,
                    "the " + side + "type L path table gives the folder sector " + std::to_string(found->second) +
                        ", its directory record sector " + std::to_string(extent));
    }
  }
  for (const auto& [path, extent] : listed) {
    if (folders_.count(path) == 0) {
      findings_.Add("iso-path-table", path, l, -1, extent,
                    "the " + side + "type L path table names a folder no directory lists");
    }
  }
}

void TreeReader::Read(const std::uint8_t* descriptor) {
  const std::uint8_t* root = descriptor + offsetof(iso::VolumeDescriptor, root_directory_record);
  std::uint32_t rootExtent = 0, rootLength = 0;
  if (root[0] != 34 || !Both32(root + 2, &rootExtent) || !Both32(root + 10, &rootLength) ||
      (root[offsetof(iso::DirectoryRecord, file_flags)] & kFlagDirectory) == 0) {
    findings_.Add("iso-descriptor", "", -1, -1, -1,
                  std::string("the root directory record of the ") + Side() + " volume descriptor is not one");
    return;
  }
  side_->found = true;
  const std::int64_t rootData = static_cast<std::int64_t>(rootExtent) + root[1];
  folders_["/"] = rootExtent;
  std::vector<Frame> stack(1);
  stack[0].extent = rootData;
  std::set<std::int64_t> ancestors = {rootData};
  std::set<std::int64_t> seen = {rootData};
  ReadFolder(rootData, rootLength, "", &stack[0].children);
  while (!stack.empty() && !reader_.spent()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.children.size()) {
      ancestors.erase(frame.extent);
      stack.pop_back();
      continue;
    }
    Child child = std::move(frame.children[frame.next++]);
    child.entry.parent = frame.folder;
    const bool isFolder = child.entry.isFolder;
    const std::int64_t extent = child.entry.extents.empty() ? -1 : child.entry.extents[0].sector;
    const std::uint64_t length = static_cast<std::uint64_t>(child.entry.bytes);
    const std::string path = child.entry.path;
    if (isFolder && ancestors.count(extent) != 0) {
      findings_.Add("directory-loop", path, extent, -1, -1, Side());
      continue;
    }
    if (isFolder && !seen.insert(extent).second) {
      findings_.Add("directory-shared", path, extent, -1, -1, std::string("another path of the ") + Side() + " side");
      continue;
    }
    if (isFolder) folders_[path] = child.location;
    const auto index = static_cast<std::int32_t>(side_->entries.size());
    side_->entries.push_back(std::move(child.entry));
    if (!isFolder) continue;
    if (stack.size() > kMaxDirectoryDepth) {
      findings_.Add("directory-depth", path, extent, static_cast<std::int64_t>(kMaxDirectoryDepth), -1, Side());
      continue;
    }
    Frame next;
    next.folder = index;
    next.path = path;
    next.extent = extent;
    ReadFolder(extent, length, path, &next.children);
    ancestors.insert(extent);
    stack.push_back(std::move(next));  // `frame` is not used past this point
  }
  if (!reader_.spent()) CheckPathTable(descriptor);
}

}  // namespace

IsoVolume ReadIso9660(MetadataReader& reader, ReadFindings& findings, ReadSide* isoSide, ReadSide* jolietSide) {
  IsoVolume volume;
  std::vector<std::uint8_t> primary, joliet;
  bool terminated = false;
  std::uint8_t d[kSectorSize];
  std::int64_t sector = kFirstDescriptor;
  bool unread = false;  // the set goes on in a sector that could not be read
  for (; sector < kFirstDescriptor + kMaxDescriptors; ++sector) {
    if (!reader.Read(sector, 1, d)) {
      unread = reader.Unreadable(sector);
      break;
    }
    if (std::memcmp(d + 1, "CD001", 5) != 0) break;
    if (d[6] != 1) {
      findings.Add("iso-descriptor", "", sector, 1, d[6], "its version is not 1");
      continue;
    }
    if (d[0] == 255) {
      terminated = true;
      break;
    }
    if (d[0] == 1 && primary.empty()) primary.assign(d, d + kSectorSize);
    // Joliet: a supplementary descriptor with the escape sequence of UCS-2 level 1, 2 or 3.
    const std::uint8_t* escape = d + offsetof(iso::VolumeDescriptor, escape_sequences);
    if (d[0] == 2 && joliet.empty() && escape[0] == '%' && escape[1] == '/' &&
        (escape[2] == '@' || escape[2] == 'C' || escape[2] == 'E')) {
      joliet.assign(d, d + kSectorSize);
    }
  }
  if (sector == kFirstDescriptor) return volume;  // no ISO 9660 volume here, or none that can be read
  if (!terminated && !unread) findings.Add("iso-terminator-missing", "", sector, -1, -1);
  if (primary.empty()) {
    if (!unread)
      findings.Add("iso-descriptor", "", kFirstDescriptor, -1, -1, "the set holds no primary volume descriptor");
    return volume;
  }
  std::uint32_t space = 0;
  if (!Both32(primary.data() + offsetof(iso::VolumeDescriptor, volume_space_size), &space)) {
    findings.Add("iso-descriptor", "", kFirstDescriptor, -1, -1, "the two byte orders of its volume size disagree");
  }
  volume.found = true;
  volume.volumeSectors = space;
  const struct {
    const std::vector<std::uint8_t>& descriptor;
    bool isJoliet;
    ReadSide* side;
  } sides[] = {{primary, false, isoSide}, {joliet, true, jolietSide}};
  for (const auto& s : sides) {
    if (s.descriptor.empty()) continue;
    const std::uint16_t blockSize = Get16LE(s.descriptor.data() + offsetof(iso::VolumeDescriptor, logical_block_size));
    if (blockSize != kSectorSize) {
      findings.Add("iso-block-size", "", -1, kSectorSize, blockSize, s.isJoliet ? "Joliet" : "primary");
      continue;
    }
    TreeReader(reader, findings, s.isJoliet, s.side).Read(s.descriptor.data());
  }
  return volume;
}

}  // namespace quarn::datadisc
