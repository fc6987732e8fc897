#include "fuzz/HostileImages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "datadisc/format/Bytes.h"
#include "datadisc/format/Udf.h"
#include "datadisc/format/UdfDescriptors.h"

namespace hostile {

namespace {

namespace udf = quarn::datadisc::udf;
using quarn::datadisc::Get32LE;
using quarn::datadisc::Put16LE;
using quarn::datadisc::Put32BE;
using quarn::datadisc::Put32LE;

constexpr std::size_t kSector = 2048;

// ISO 9660: the primary volume descriptor and the fields of it that name the path tables.
constexpr std::size_t kPrimaryVolume = 16 * kSector;
constexpr std::size_t kVolumeSpaceSize = 80;
constexpr std::size_t kPathTableSize = 132;
constexpr std::size_t kTypeLPathTable = 140;
constexpr std::size_t kTypeMPathTable = 148;
constexpr std::size_t kRootRecord = 156;
constexpr std::size_t kPathRecordBytes = 10;  // 8 bytes, a one-letter name, one byte of padding

// Where the UDF volume's fixed parts lie; partition block 0 is the sector after the first anchor.
constexpr std::uint32_t kRecognitionSector = 16;
constexpr std::uint32_t kMainSequenceSector = 32;
constexpr std::uint32_t kReserveSequenceSector = 48;
constexpr std::uint32_t kIntegritySector = 64;
constexpr std::uint32_t kAnchorSector = 256;
constexpr std::uint32_t kPartitionStart = kAnchorSector + 1;
constexpr std::int64_t kTimestamp = 1700000000;  // 2023-11-14, any fixed time
constexpr std::uint64_t kFirstUniqueId = 16;     // UDF keeps 1 to 15 free

// Short allocation descriptors after a file entry's 176 bytes, and after an
// allocation extent descriptor's 24 (tag, previous extent, length).
constexpr std::size_t kEntryDescriptors = (kSector - sizeof(udf::FileEntry)) / sizeof(udf::ShortAd);
constexpr std::size_t kExtentHeader = 24;
constexpr std::size_t kExtentDescriptors = (kSector - kExtentHeader) / sizeof(udf::ShortAd);
// The type of a descriptor that continues the list in an allocation extent descriptor (ECMA-167 4/14.14.1.1).
constexpr std::uint32_t kNextExtent = 3u << 30;
// Allocation extent descriptors one file entry may chain; the image reader
// follows no more (a longer chain is taken for a loop).
constexpr std::size_t kMaxChain = 1024;

// Information file fields (big-endian): VTSI_MAT and VMGI_MAT offsets, TT_SRPT entries.
constexpr std::size_t kVtsLastSector = 0x0C;
constexpr std::size_t kVtsiLastSector = 0x1C;
constexpr std::size_t kVtsmVobsSector = 0xC0;
constexpr std::size_t kVtsttVobsSector = 0xC4;
constexpr std::size_t kVtsVobuAdmapSector = 0xE4;
constexpr std::size_t kVmgLastSector = 0x0C;
constexpr std::size_t kVmgmVobsSector = 0xC0;
constexpr std::size_t kTtSrptSector = 0xC4;
constexpr std::size_t kTitleEntryBytes = 12;
constexpr std::size_t kTitleSetNumber = 6;
constexpr std::size_t kTitleSetStartSector = 8;

std::uint32_t SectorsOf(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector); }

std::uint32_t GetBe32(const Bytes& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("an information file ends before a field it must hold");
  return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

void SetBe32(Bytes* bytes, std::size_t at, std::uint32_t value) {
  if (at + 4 > bytes->size()) throw std::runtime_error("an information file ends before a field it must hold");
  Put32BE(bytes->data() + at, value);
}

void PutPathNumber(std::uint8_t* at, std::uint32_t value, int width, bool bigEndian) {
  for (int i = 0; i < width; ++i) at[bigEndian ? width - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// VIDEO_TS.IFO, VIDEO_TS.VOB, VIDEO_TS.BUP, then each title set's information
// file, video files and backup, as a disc holds them; other names last.
std::string DiscKey(const std::string& name) {
  const std::string stem = name.substr(0, std::min<std::size_t>(name.size(), 8));
  const std::string extension = name.size() > 9 ? name.substr(9) : "";
  const char rank = extension == "IFO" ? '0' : extension == "VOB" ? '1' : extension == "BUP" ? '2' : '3';
  if (stem == "VIDEO_TS") return std::string("00") + rank + name;
  if (name.rfind("VTS_", 0) == 0 && name.size() > 6) return name.substr(4, 2) + rank + name;
  return "zz" + name;
}

// The cut information file: its first bytes (the original file with the
// moved fields, up to the new map), the map's first sector, and the sector
// that every later sector of the map repeats.
struct CutFile {
  Bytes head;
  Bytes mapFirst;
  Bytes pattern;
  std::uint32_t mapSector = 0;
  std::uint32_t sectors = 0;  // the file's length
  std::uint32_t growth = 0;   // sectors more than the original file
};

CutFile CutInformationFile(const Bytes& original, const FragmentedIfoOptions& options) {
  if (std::uint64_t{options.vobuEntries} * 4 + 3 > 0xFFFFFFFFu) throw std::runtime_error("too many VOBU entries");
  const std::uint32_t oldMap = GetBe32(original, kVtsVobuAdmapSector);
  const std::uint32_t lastByte = GetBe32(original, std::size_t{oldMap} * kSector);
  const std::uint32_t count = lastByte >= 3 ? (lastByte - 3) / 4 : 0;
  if (count == 0) throw std::runtime_error("the title set's VOBU address map is empty");
  std::vector<std::uint32_t> starts;
  for (std::uint32_t i = 0; i < count; ++i)
    starts.push_back(GetBe32(original, std::size_t{oldMap} * kSector + 4 + 4 * i));

  CutFile cut;
  cut.mapSector = std::max(SectorsOf(original.size()), SectorsOf(options.oneByteExtents));
  cut.sectors = cut.mapSector + SectorsOf(4 + std::uint64_t{options.vobuEntries} * 4);
  const std::uint32_t oldSectors = GetBe32(original, kVtsiLastSector) + 1;
  if (cut.sectors < oldSectors) throw std::runtime_error("the information file names more sectors than it has");
  cut.growth = cut.sectors - oldSectors;

  cut.head = original;
  cut.head.resize(std::size_t{cut.mapSector} * kSector, 0);
  // The title set grows by the information file and its backup; its video moves by the file alone.
  SetBe32(&cut.head, kVtsLastSector, GetBe32(cut.head, kVtsLastSector) + 2 * cut.growth);
  SetBe32(&cut.head, kVtsiLastSector, cut.sectors - 1);
  for (std::size_t field : {kVtsmVobsSector, kVtsttVobsSector}) {
    const std::uint32_t sector = GetBe32(cut.head, field);
    if (sector != 0) SetBe32(&cut.head, field, sector + cut.growth);
  }
  SetBe32(&cut.head, kVtsVobuAdmapSector, cut.mapSector);

  // Entry slot j of every map sector (4 bytes each, the first sector's slot 0
  // being last_byte) holds the title's VOBU start j modulo their count.
  cut.pattern.assign(kSector, 0);
  for (std::size_t slot = 0; slot < kSector / 4; ++slot) {
    Put32BE(cut.pattern.data() + 4 * slot, starts[slot % starts.size()]);
  }
  cut.mapFirst = cut.pattern;
  Put32BE(cut.mapFirst.data(), options.vobuEntries * 4 + 3);
  return cut;
}

Bytes WholeFile(const CutFile& cut) {
  Bytes bytes = cut.head;
  bytes.insert(bytes.end(), cut.mapFirst.begin(), cut.mapFirst.end());
  while (bytes.size() < std::size_t{cut.sectors} * kSector)
    bytes.insert(bytes.end(), cut.pattern.begin(), cut.pattern.end());
  return bytes;
}

// The video manager's title search pointers moved past the grown title set.
void MoveLaterTitleSets(Bytes* manager, std::uint32_t titleSet, std::uint32_t sectors) {
  const std::size_t table = std::size_t{GetBe32(*manager, kTtSrptSector)} * kSector;
  if (table + 2 > manager->size()) throw std::runtime_error("VIDEO_TS.IFO ends before its title search table");
  const std::size_t titles = (std::size_t{(*manager)[table]} << 8) | (*manager)[table + 1];
  for (std::size_t i = 0; i < titles; ++i) {
    const std::size_t entry = table + 8 + kTitleEntryBytes * i;
    if (entry + kTitleEntryBytes > manager->size())
      throw std::runtime_error("VIDEO_TS.IFO cuts its title search table");
    if ((*manager)[entry + kTitleSetNumber] <= titleSet) continue;
    SetBe32(manager, entry + kTitleSetStartSector, GetBe32(*manager, entry + kTitleSetStartSector) + sectors);
  }
}

// Where each file starts, in sectors from VIDEO_TS.IFO's first, as the
// information files name them: the menu video and the backup of the video
// manager, every title set's start from the title search table, its menu and
// first title video and its backup from its own information file, the title
// video files back to back. Empty when a file that is there is not named.
std::map<std::string, std::uint32_t> NamedStarts(const std::vector<DvdFile>& files) {
  std::map<std::string, const Bytes*> byName;
  for (const DvdFile& file : files) byName[file.name] = &file.bytes;
  const auto sectors = [&](const std::string& name) { return SectorsOf(byName.at(name)->size()); };
  std::map<std::string, std::uint32_t> starts;
  const Bytes& manager = *byName.at("VIDEO_TS.IFO");
  starts["VIDEO_TS.IFO"] = 0;
  if (byName.count("VIDEO_TS.VOB") != 0) starts["VIDEO_TS.VOB"] = GetBe32(manager, kVmgmVobsSector);
  if (byName.count("VIDEO_TS.BUP") != 0)
    starts["VIDEO_TS.BUP"] = GetBe32(manager, kVmgLastSector) + 1 - sectors("VIDEO_TS.BUP");
  const std::size_t table = std::size_t{GetBe32(manager, kTtSrptSector)} * kSector;
  const std::size_t titles = table + 2 <= manager.size() ? (std::size_t{manager[table]} << 8) | manager[table + 1] : 0;
  for (std::size_t i = 0; i < titles; ++i) {
    const std::size_t entry = table + 8 + kTitleEntryBytes * i;
    if (entry + kTitleEntryBytes > manager.size()) break;
    char stem[16];
    std::snprintf(stem, sizeof stem, "VTS_%02u_", static_cast<unsigned>(manager[entry + kTitleSetNumber]));
    const std::string ifo = std::string(stem) + "0.IFO";
    if (byName.count(ifo) == 0 || starts.count(ifo) != 0) continue;
    const std::uint32_t start = GetBe32(manager, entry + kTitleSetStartSector);
    const Bytes& information = *byName.at(ifo);
    starts[ifo] = start;
    if (byName.count(std::string(stem) + "0.VOB") != 0)
      starts[std::string(stem) + "0.VOB"] = start + GetBe32(information, kVtsmVobsSector);
    std::uint32_t video = start + GetBe32(information, kVtsttVobsSector);
    for (char part = '1'; part <= '9'; ++part) {
      const std::string name = std::string(stem) + part + ".VOB";
      if (byName.count(name) == 0) continue;
      starts[name] = video;
      video += sectors(name);
    }
    const std::string bup = std::string(stem) + "0.BUP";
    if (byName.count(bup) != 0) starts[bup] = start + GetBe32(information, kVtsLastSector) + 1 - sectors(bup);
  }
  if (starts.size() != files.size()) starts.clear();
  return starts;
}

struct Extent {
  std::uint32_t length = 0;
  std::uint32_t block = 0;
};

void PutShortAds(std::uint8_t* area, const Extent* extents, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    udf::ShortAd ad{};
    Put32LE(ad.extent_length, extents[i].length);
    Put32LE(ad.extent_position, extents[i].block);
    std::memcpy(area + i * sizeof(ad), &ad, sizeof(ad));
  }
}

void PutNextExtent(std::uint8_t* area, std::uint32_t block) {
  udf::ShortAd ad{};
  Put32LE(ad.extent_length, kNextExtent | static_cast<std::uint32_t>(kSector));
  Put32LE(ad.extent_position, block);
  std::memcpy(area, &ad, sizeof(ad));
}

// The number of allocation extent descriptors `extents` need beyond their file entry.
std::size_t ChainLength(std::size_t extents) {
  if (extents <= kEntryDescriptors) return 0;
  std::size_t left = extents - (kEntryDescriptors - 1);
  std::size_t chain = 1;
  while (left > kExtentDescriptors) {
    left -= kExtentDescriptors - 1;
    ++chain;
  }
  return chain;
}

// A UDF volume of one folder below the root holding files, laid out by its
// caller block by block: Allocate every block first, then Create the image,
// which writes the volume's descriptors, the folders and a file entry for
// every file; the caller then puts the data and the allocation it wants.
class UdfVolume {
 public:
  UdfVolume(const std::u16string& folder, const std::vector<std::string>& names) : folder_(folder), names_(names) {
    std::size_t bytes = udf::FileIdentifierLength(0);
    for (const std::string& name : names_) bytes += udf::FileIdentifierLength(Cs0(name).size());
    folderBlocks_ = SectorsOf(bytes);
    next_ = kFirstFile + folderBlocks_ + static_cast<std::uint32_t>(names_.size());
  }

  std::uint32_t Allocate(std::uint64_t blocks) {
    if (std::uint64_t{next_} + blocks > 0xFFFFFF00u) throw std::runtime_error("the image would be too large");
    const std::uint32_t first = next_;
    next_ += static_cast<std::uint32_t>(blocks);
    return first;
  }
  // Leaves the blocks before `block` unused (zeros).
  void SkipTo(std::uint32_t block) { next_ = std::max(next_, block); }
  std::uint32_t Next() const { return next_; }
  std::uint32_t EntryBlock(std::size_t file) const {
    return kFirstFile + folderBlocks_ + static_cast<std::uint32_t>(file);
  }
  std::uint8_t* Block(std::uint32_t block) { return image_.data() + (std::size_t{kPartitionStart} + block) * kSector; }

  // The image of every block allocated, a closing anchor in its last sector.
  void Create() {
    const std::size_t sectors = std::size_t{kPartitionStart} + next_ + 1;
    image_.assign(sectors * kSector, 0);
    udf::VolumeInfo info;
    info.label = u"HOSTILE";
    info.volumeSetId = u"6553F10000000000 HOSTILE";
    info.timestamp = kTimestamp;
    info.partitionStart = kPartitionStart;
    info.partitionLength = next_;
    info.integritySector = kIntegritySector;
    info.rootIcbBlock = kRootEntry;
    info.files = static_cast<std::uint32_t>(names_.size());
    info.directories = 2;
    info.nextUniqueId = kFirstUniqueId + 1 + names_.size();
    udf::WriteRecognitionSequence(image_.data() + kRecognitionSector * kSector);
    udf::WriteVolumeSequence(image_.data() + kMainSequenceSector * kSector, kMainSequenceSector, info);
    udf::WriteVolumeSequence(image_.data() + kReserveSequenceSector * kSector, kReserveSequenceSector, info);
    udf::WriteIntegritySequence(image_.data() + kIntegritySector * kSector, info);
    udf::WriteAnchor(image_.data() + kAnchorSector * kSector, kAnchorSector, kMainSequenceSector,
                     kReserveSequenceSector);
    udf::WriteAnchor(image_.data() + (sectors - 1) * kSector, static_cast<std::uint32_t>(sectors - 1),
                     kMainSequenceSector, kReserveSequenceSector);
    udf::WriteFileSet(Block(0), 0, info);

    std::vector<std::uint8_t> identifiers;
    udf::AppendFileIdentifier(&identifiers, {}, true, true, kRootEntry, kRootData);
    udf::AppendFileIdentifier(&identifiers, udf::EncodeCs0(folder_), true, false, kFolderEntry, kRootData);
    WriteFolder(kRootEntry, kRootData, identifiers, 2, 0);
    identifiers.clear();
    udf::AppendFileIdentifier(&identifiers, {}, true, true, kRootEntry, kFirstFile);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const auto tagBlock = kFirstFile + static_cast<std::uint32_t>(identifiers.size() / kSector);
      udf::AppendFileIdentifier(&identifiers, Cs0(names_[i]), false, false, EntryBlock(i), tagBlock);
    }
    WriteFolder(kFolderEntry, kFirstFile, identifiers, 1, kFirstUniqueId);
    for (std::size_t i = 0; i < names_.size(); ++i) WriteFileEntry(i, 0, 0);
  }

  // File `file` as `size` bytes from `firstBlock` on, as a writer records it.
  void WriteFileEntry(std::size_t file, std::uint64_t size, std::uint32_t firstBlock) {
    udf::FileEntryInfo entry;
    entry.size = size;
    entry.firstBlock = firstBlock;
    entry.uniqueId = kFirstUniqueId + 1 + file;
    entry.timestamp = kTimestamp;
    if (!udf::WriteFileEntry(Block(EntryBlock(file)), EntryBlock(file), entry))
      throw std::runtime_error(names_[file] + " does not fit in one file entry");
  }

  // File `file` as the bytes of `extents` in order: as many short_ads as its
  // entry holds, the rest in the chain of allocation extent descriptors at
  // blocks chainBlock onward (ChainLength of them), each full one ending in a
  // descriptor of the next. Files share a chain by naming its blocks again
  // with `writeChain` false.
  void WriteAllocation(std::size_t file, std::uint64_t size, std::uint32_t chainBlock,
                       const std::vector<Extent>& extents, bool writeChain = true) {
    WriteFileEntry(file, size, 0);
    std::uint8_t* entry = Block(EntryBlock(file));
    const std::size_t chain = ChainLength(extents.size());
    std::size_t done = chain == 0 ? extents.size() : kEntryDescriptors - 1;
    PutShortAds(entry + sizeof(udf::FileEntry), extents.data(), done);
    std::size_t length = done * sizeof(udf::ShortAd);
    if (chain > 0) {
      PutNextExtent(entry + sizeof(udf::FileEntry) + length, chainBlock);
      length += sizeof(udf::ShortAd);
    }
    std::memset(entry + sizeof(udf::FileEntry) + length, 0, kSector - sizeof(udf::FileEntry) - length);
    Put32LE(entry + offsetof(udf::FileEntry, length_of_allocation_descriptors), static_cast<std::uint32_t>(length));
    udf::FinishTag(entry, udf::kTagFileEntry, EntryBlock(file), sizeof(udf::FileEntry) + length);
    for (std::size_t k = 0; writeChain && k < chain; ++k) {
      const std::uint32_t block = chainBlock + static_cast<std::uint32_t>(k);
      std::uint8_t* d = Block(block);
      const bool last = k + 1 == chain;
      const std::size_t take = last ? extents.size() - done : kExtentDescriptors - 1;
      PutShortAds(d + kExtentHeader, extents.data() + done, take);
      done += take;
      std::size_t bytes = take * sizeof(udf::ShortAd);
      if (!last) {
        PutNextExtent(d + kExtentHeader + bytes, block + 1);
        bytes += sizeof(udf::ShortAd);
      }
      Put32LE(d + kExtentHeader - 4, static_cast<std::uint32_t>(bytes));
      udf::FinishTag(d, udf::kTagAllocationExtent, block, kExtentHeader + bytes);
    }
  }

  Bytes Take() { return std::move(image_); }

 private:
  // Partition blocks: the file set descriptor and its terminator, the root's
  // entry and identifiers, the folder's entry, its identifiers, then one entry per file.
  static constexpr std::uint32_t kRootEntry = 2;
  static constexpr std::uint32_t kRootData = 3;
  static constexpr std::uint32_t kFolderEntry = 4;
  static constexpr std::uint32_t kFirstFile = 5;

  static std::vector<std::uint8_t> Cs0(const std::string& name) {
    return udf::EncodeCs0(std::u16string(name.begin(), name.end()));
  }

  void WriteFolder(std::uint32_t entryBlock, std::uint32_t dataBlock, const std::vector<std::uint8_t>& identifiers,
                   std::uint16_t links, std::uint64_t uniqueId) {
    std::memcpy(Block(dataBlock), identifiers.data(), identifiers.size());
    udf::FileEntryInfo folder;
    folder.isDirectory = true;
    folder.size = identifiers.size();
    folder.firstBlock = dataBlock;
    folder.linkCount = links;
    folder.uniqueId = uniqueId;
    folder.timestamp = kTimestamp;
    if (!udf::WriteFileEntry(Block(entryBlock), entryBlock, folder)) throw std::runtime_error("a folder does not fit");
  }

  std::u16string folder_;
  std::vector<std::string> names_;
  std::uint32_t folderBlocks_ = 0;
  std::uint32_t next_ = 0;
  Bytes image_;
};

}  // namespace

Bytes ChainPathTables(Bytes image, std::uint32_t records) {
  if (image.size() < kPrimaryVolume + kSector || image[kPrimaryVolume] != 1 ||
      std::memcmp(&image[kPrimaryVolume + 1], "CD001", 5) != 0) {
    throw std::runtime_error("the image has no ISO 9660 primary volume descriptor at sector 16");
  }
  image.resize(image.size() / kSector * kSector);
  const std::uint32_t root = Get32LE(&image[kPrimaryVolume + kRootRecord + 2]);
  const std::uint32_t tableBytes = records * static_cast<std::uint32_t>(kPathRecordBytes);
  for (bool big : {false, true}) {
    const auto at = static_cast<std::uint32_t>(image.size() / kSector);
    image.resize(image.size() + std::size_t{SectorsOf(tableBytes)} * kSector, 0);
    // Record 1 is the root; record n names record n - 1 as its parent.
    for (std::uint32_t n = 1; n <= records; ++n) {
      std::uint8_t* r = &image[std::size_t{at} * kSector + (n - 1) * kPathRecordBytes];
      r[0] = 1;
      PutPathNumber(r + 2, root, 4, big);
      PutPathNumber(r + 6, n == 1 ? 1 : n - 1, 2, big);
      r[8] = n == 1 ? 0 : 'D';
    }
    PutPathNumber(&image[kPrimaryVolume + (big ? kTypeMPathTable : kTypeLPathTable)], at, 4, big);
  }
  PutPathNumber(&image[kPrimaryVolume + kPathTableSize], tableBytes, 4, false);
  PutPathNumber(&image[kPrimaryVolume + kPathTableSize + 4], tableBytes, 4, true);
  const auto sectors = static_cast<std::uint32_t>(image.size() / kSector);
  PutPathNumber(&image[kPrimaryVolume + kVolumeSpaceSize], sectors, 4, false);
  PutPathNumber(&image[kPrimaryVolume + kVolumeSpaceSize + 4], sectors, 4, true);
  return image;
}

Bytes FragmentedIfoImage(const std::vector<DvdFile>& input, const FragmentedIfoOptions& options) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "VTS_%02u_0", static_cast<unsigned>(options.titleSet));
  const std::string ifoName = std::string(stem) + ".IFO";
  const std::string bupName = std::string(stem) + ".BUP";
  if (options.flat && options.oneByteExtents != 0) throw std::runtime_error("a flat file has no one-byte extents");
  if (options.repeatedSectors == 0 || options.repeatedSectors > udf::kMaxExtentLength / kSector)
    throw std::runtime_error("the repeated block must be 1 to 524,287 sectors");

  std::vector<DvdFile> files;
  const Bytes* original = nullptr;
  for (const DvdFile& file : input) {
    if (file.name == bupName) continue;  // it shares the cut file's allocation
    files.push_back(file);
  }
  std::sort(files.begin(), files.end(),
            [](const DvdFile& a, const DvdFile& b) { return DiscKey(a.name) < DiscKey(b.name); });
  for (const DvdFile& file : files) {
    if (file.name == ifoName) original = &file.bytes;
  }
  if (original == nullptr) throw std::runtime_error("the folder has no " + ifoName);
  const CutFile cut = CutInformationFile(*original, options);
  bool hasManager = false;
  for (DvdFile& file : files) {
    if (file.name != "VIDEO_TS.IFO" && file.name != "VIDEO_TS.BUP") continue;
    MoveLaterTitleSets(&file.bytes, options.titleSet, 2 * cut.growth);
    hasManager = hasManager || file.name == "VIDEO_TS.IFO";
  }
  if (!hasManager) throw std::runtime_error("the folder has no VIDEO_TS.IFO");
  // The backup goes after the title set's last video file, as on a disc.
  std::size_t bupAt = files.size();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (DiscKey(files[i].name) < DiscKey(bupName)) bupAt = i + 1;
  }
  files.insert(files.begin() + static_cast<std::ptrdiff_t>(bupAt), DvdFile{bupName, {}});

  std::vector<std::string> names;
  for (const DvdFile& file : files) names.push_back(file.name);
  UdfVolume volume(u"VIDEO_TS", names);

  // The cut file's chain and pieces, then the other files' data.
  std::vector<Extent> extents;
  std::uint32_t chainBlock = 0, byteTable = 0, headBlock = 0, mapFirstBlock = 0, patternBlock = 0;
  const std::size_t headRest = cut.head.size() - options.oneByteExtents;
  if (!options.flat) {
    // Laid out first so the chain's length is known: the pieces' blocks come after it.
    std::size_t count = options.oneByteExtents + (headRest > 0 ? 1 : 0) + 1;
    const std::uint64_t mapRest = (std::uint64_t{cut.sectors} - cut.mapSector - 1) * kSector;
    const std::uint64_t repeat = std::uint64_t{options.repeatedSectors} * kSector;
    count += static_cast<std::size_t>((mapRest + repeat - 1) / repeat);
    const std::size_t chain = ChainLength(count);
    if (chain > kMaxChain)
      throw std::runtime_error("more one-byte extents than one chain of allocation extents describes");
    chainBlock = volume.Allocate(chain);
    if (options.oneByteExtents > 0) byteTable = volume.Allocate(256);
    headBlock = volume.Allocate(SectorsOf(headRest));
    mapFirstBlock = volume.Allocate(1);
    patternBlock = volume.Allocate(options.repeatedSectors);
    for (std::uint32_t i = 0; i < options.oneByteExtents; ++i) extents.push_back({1, byteTable + cut.head[i]});
    if (headRest > 0) extents.push_back({static_cast<std::uint32_t>(headRest), headBlock});
    extents.push_back({static_cast<std::uint32_t>(kSector), mapFirstBlock});
    for (std::uint64_t left = mapRest; left > 0;) {
      const std::uint64_t take = std::min(left, repeat);
      extents.push_back({static_cast<std::uint32_t>(take), patternBlock});
      left -= take;
    }
  }
  // A flat disc has its files where its information files name them, gaps
  // left as zeros; otherwise the files lie back to back in disc order (the cut
  // file is much longer on the disc than in the image, which moves the files after it).
  std::map<std::string, std::uint32_t> named;
  if (options.flat) {
    std::vector<DvdFile> sized = files;
    for (DvdFile& file : sized) {
      if (file.name != ifoName && file.name != bupName) continue;
      file.bytes = cut.head;
      file.bytes.resize(std::size_t{cut.sectors} * kSector);
    }
    named = NamedStarts(sized);
  }
  std::vector<std::uint32_t> dataBlocks(files.size(), 0);
  const std::uint32_t firstData = volume.Next();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool isCut = files[i].name == ifoName || files[i].name == bupName;
    if (isCut && !options.flat) continue;
    if (!named.empty()) volume.SkipTo(firstData + named.at(files[i].name));
    dataBlocks[i] = volume.Allocate(isCut ? cut.sectors : SectorsOf(files[i].bytes.size()));
  }
  volume.Create();

  const Bytes whole = options.flat ? WholeFile(cut) : Bytes();
  if (!options.flat) {
    for (std::uint32_t v = 0; options.oneByteExtents > 0 && v < 256; ++v)
      *volume.Block(byteTable + v) = static_cast<std::uint8_t>(v);
    if (headRest > 0) std::memcpy(volume.Block(headBlock), cut.head.data() + options.oneByteExtents, headRest);
    std::memcpy(volume.Block(mapFirstBlock), cut.mapFirst.data(), kSector);
    for (std::uint32_t s = 0; s < options.repeatedSectors; ++s)
      std::memcpy(volume.Block(patternBlock + s), cut.pattern.data(), kSector);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool isCut = files[i].name == ifoName || files[i].name == bupName;
    if (isCut && !options.flat) {
      volume.WriteAllocation(i, std::uint64_t{cut.sectors} * kSector, chainBlock, extents, files[i].name == ifoName);
      continue;
    }
    const Bytes& data = isCut ? whole : files[i].bytes;
    volume.WriteFileEntry(i, data.size(), dataBlocks[i]);
    if (!data.empty()) std::memcpy(volume.Block(dataBlocks[i]), data.data(), data.size());
  }
  return volume.Take();
}

Bytes SharedChainImage(std::uint32_t files, std::uint32_t chainLength) {
  if (files == 0 || chainLength == 0 || chainLength > kMaxChain)
    throw std::runtime_error("the chain must be 1 to 1,024 allocation extent descriptors long");
  std::vector<std::string> names;
  for (std::uint32_t i = 1; i <= files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%05u.BIN", static_cast<unsigned>(i));
    names.emplace_back(name);
  }
  UdfVolume volume(u"DATA", names);
  const std::uint32_t chainBlock = volume.Allocate(chainLength);
  const std::uint32_t dataBlock = volume.Allocate(1);
  // Every descriptor the chain has room for names the one data sector.
  const std::size_t count = kEntryDescriptors - 1 + (kExtentDescriptors - 1) * (chainLength - 1) + kExtentDescriptors;
  const std::vector<Extent> extents(count, Extent{static_cast<std::uint32_t>(kSector), dataBlock});
  volume.Create();
  for (std::uint32_t i = 0; i < files; ++i)
    volume.WriteAllocation(i, std::uint64_t{count} * kSector, chainBlock, extents, i == 0);
  return volume.Take();
}

std::vector<DvdFile> ReadVideoTs(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<DvdFile> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder) / "VIDEO_TS", error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    DvdFile file{entry.path().filename().u8string(), Bytes(std::istreambuf_iterator<char>(in), {})};
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + entry.path().u8string());
    files.push_back(std::move(file));
  }
  if (error) throw std::runtime_error("cannot list " + folder + "/VIDEO_TS: " + error.message());
  std::sort(files.begin(), files.end(), [](const DvdFile& a, const DvdFile& b) { return a.name < b.name; });
  return files;
}

}  // namespace hostile
