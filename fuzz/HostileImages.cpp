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

// Writes the file entry's list and the chain after it (blocks chainBlock onward), each
// full one ending in a descriptor of the next.
void WriteAllocation(std::uint8_t* image, std::uint8_t* entry, std::uint32_t entryBlock, std::uint32_t chainBlock,
                     const std::vector<Extent>& extents) {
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
  udf::FinishTag(entry, udf::kTagFileEntry, entryBlock, sizeof(udf::FileEntry) + length);
  for (std::size_t k = 0; k < chain; ++k) {
    const std::uint32_t block = chainBlock + static_cast<std::uint32_t>(k);
    std::uint8_t* d = image + (std::size_t{kPartitionStart} + block) * kSector;
    const bool last = k + 1 == chain;
    const std::size_t take = last ? extents.size() - done : kExtentDescriptors - 1;
    PutShortAds(d + kExtentHeader, extents.data() + done, take);
    done += take;
    std::size_t bytes = take * sizeof(udf::ShortAd);
    if (!last) {
      PutNextExtent(d + kExtentHeader + bytes, block + 1);
      bytes += sizeof(udf::ShortAd);
    }
    Put32LE(d + 20, static_cast<std::uint32_t>(bytes));
    udf::FinishTag(d, udf::kTagAllocationExtent, block, kExtentHeader + bytes);
  }
}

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

  // Partition blocks: the file set, the root, VIDEO_TS, the file entries,
  // then the cut file's chain and pieces, then the other files' data.
  std::vector<std::uint8_t> identifiers;
  std::uint32_t block = 2;
  const std::uint32_t rootEntry = block++;
  const std::uint32_t rootData = block++;
  const std::uint32_t folderEntry = block++;
  const std::uint32_t folderData = block;
  std::size_t folderBytes = udf::FileIdentifierLength(0);
  for (const DvdFile& file : files)
    folderBytes += udf::FileIdentifierLength(udf::EncodeCs0(std::u16string(file.name.begin(), file.name.end())).size());
  block += SectorsOf(folderBytes);
  std::vector<std::uint32_t> entryBlocks;
  for (std::size_t i = 0; i < files.size(); ++i) entryBlocks.push_back(block++);

  const bool cutIsFlat = options.flat;
  std::vector<Extent> extents;
  std::uint32_t chainBlock = 0;
  std::uint32_t byteTable = 0, headBlock = 0, mapFirstBlock = 0, patternBlock = 0;
  const std::size_t headRest = cut.head.size() - options.oneByteExtents;
  if (!cutIsFlat) {
    // Laid out first so the chain's length is known: the pieces' blocks come after it.
    std::size_t count = options.oneByteExtents + (headRest > 0 ? 1 : 0) + 1;
    const std::uint64_t mapRest = (std::uint64_t{cut.sectors} - cut.mapSector - 1) * kSector;
    const std::uint64_t repeat = std::uint64_t{options.repeatedSectors} * kSector;
    count += static_cast<std::size_t>((mapRest + repeat - 1) / repeat);
    const std::size_t chain = ChainLength(count);
    if (chain > kMaxChain)
      throw std::runtime_error("more one-byte extents than one chain of allocation extents describes");
    chainBlock = block;
    block += static_cast<std::uint32_t>(chain);
    if (options.oneByteExtents > 0) {
      byteTable = block;
      block += 256;
    }
    headBlock = block;
    block += SectorsOf(headRest);
    mapFirstBlock = block++;
    patternBlock = block;
    block += options.repeatedSectors;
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
  std::vector<std::uint32_t> dataBlocks(files.size(), 0);
  std::map<std::string, std::uint32_t> named;
  if (cutIsFlat) {
    std::vector<DvdFile> sized = files;
    for (DvdFile& file : sized) {
      if (file.name != ifoName && file.name != bupName) continue;
      file.bytes = cut.head;
      file.bytes.resize(std::size_t{cut.sectors} * kSector);
    }
    named = NamedStarts(sized);
  }
  const std::uint32_t firstData = block;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool isCut = files[i].name == ifoName || files[i].name == bupName;
    if (isCut && !cutIsFlat) continue;
    if (!named.empty()) block = std::max(block, firstData + named.at(files[i].name));
    dataBlocks[i] = block;
    block += isCut ? cut.sectors : SectorsOf(files[i].bytes.size());
  }
  const std::uint32_t partitionBlocks = block;
  const std::size_t imageSectors = std::size_t{kPartitionStart} + partitionBlocks + 1;
  Bytes image(imageSectors * kSector, 0);
  const auto at = [&](std::uint32_t partitionBlock) {
    return image.data() + (std::size_t{kPartitionStart} + partitionBlock) * kSector;
  };

  udf::VolumeInfo info;
  info.label = u"HOSTILE";
  info.volumeSetId = u"6553F10000000000 HOSTILE";
  info.timestamp = kTimestamp;
  info.partitionStart = kPartitionStart;
  info.partitionLength = partitionBlocks;
  info.integritySector = kIntegritySector;
  info.rootIcbBlock = rootEntry;
  info.files = static_cast<std::uint32_t>(files.size());
  info.directories = 2;
  info.nextUniqueId = kFirstUniqueId + 1 + files.size();
  udf::WriteRecognitionSequence(image.data() + kRecognitionSector * kSector);
  udf::WriteVolumeSequence(image.data() + kMainSequenceSector * kSector, kMainSequenceSector, info);
  udf::WriteVolumeSequence(image.data() + kReserveSequenceSector * kSector, kReserveSequenceSector, info);
  udf::WriteIntegritySequence(image.data() + kIntegritySector * kSector, info);
  udf::WriteAnchor(image.data() + kAnchorSector * kSector, kAnchorSector, kMainSequenceSector, kReserveSequenceSector);
  udf::WriteAnchor(image.data() + (imageSectors - 1) * kSector, static_cast<std::uint32_t>(imageSectors - 1),
                   kMainSequenceSector, kReserveSequenceSector);
  udf::WriteFileSet(at(0), 0, info);

  // The root holds VIDEO_TS; VIDEO_TS holds the files.
  udf::FileEntryInfo folder;
  folder.isDirectory = true;
  folder.timestamp = kTimestamp;
  udf::AppendFileIdentifier(&identifiers, {}, true, true, rootEntry, rootData);
  udf::AppendFileIdentifier(&identifiers, udf::EncodeCs0(u"VIDEO_TS"), true, false, folderEntry, rootData);
  std::memcpy(at(rootData), identifiers.data(), identifiers.size());
  folder.size = identifiers.size();
  folder.firstBlock = rootData;
  folder.linkCount = 2;
  folder.uniqueId = 0;
  if (!udf::WriteFileEntry(at(rootEntry), rootEntry, folder)) throw std::runtime_error("the root does not fit");
  identifiers.clear();
  udf::AppendFileIdentifier(&identifiers, {}, true, true, rootEntry, folderData);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::u16string name(files[i].name.begin(), files[i].name.end());
    const std::uint32_t tagBlock = folderData + static_cast<std::uint32_t>(identifiers.size() / kSector);
    udf::AppendFileIdentifier(&identifiers, udf::EncodeCs0(name), false, false, entryBlocks[i], tagBlock);
  }
  std::memcpy(at(folderData), identifiers.data(), identifiers.size());
  folder.size = identifiers.size();
  folder.firstBlock = folderData;
  folder.linkCount = 1;
  folder.uniqueId = kFirstUniqueId;
  if (!udf::WriteFileEntry(at(folderEntry), folderEntry, folder)) throw std::runtime_error("VIDEO_TS does not fit");

  // The cut file's pieces.
  const Bytes whole = cutIsFlat ? WholeFile(cut) : Bytes();
  if (!cutIsFlat) {
    for (std::uint32_t v = 0; options.oneByteExtents > 0 && v < 256; ++v)
      *at(byteTable + v) = static_cast<std::uint8_t>(v);
    if (headRest > 0) std::memcpy(at(headBlock), cut.head.data() + options.oneByteExtents, headRest);
    std::memcpy(at(mapFirstBlock), cut.mapFirst.data(), kSector);
    for (std::uint32_t s = 0; s < options.repeatedSectors; ++s)
      std::memcpy(at(patternBlock + s), cut.pattern.data(), kSector);
  }

  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool isCut = files[i].name == ifoName || files[i].name == bupName;
    udf::FileEntryInfo entry;
    entry.size = isCut ? std::uint64_t{cut.sectors} * kSector : files[i].bytes.size();
    entry.firstBlock = dataBlocks[i];
    entry.uniqueId = kFirstUniqueId + 1 + i;
    entry.timestamp = kTimestamp;
    if (!udf::WriteFileEntry(at(entryBlocks[i]), entryBlocks[i], entry))
      throw std::runtime_error(files[i].name + " does not fit in one file entry");
    if (isCut && !cutIsFlat) WriteAllocation(image.data(), at(entryBlocks[i]), entryBlocks[i], chainBlock, extents);
    const Bytes& data = isCut ? whole : files[i].bytes;
    if ((!isCut || cutIsFlat) && !data.empty()) std::memcpy(at(dataBlocks[i]), data.data(), data.size());
  }
  return image;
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
