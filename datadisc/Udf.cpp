/*
 * Encodes UDF volume and file structures as bytes in buffers the caller owns. Most functions write
 * just the fields they need, so the buffers must arrive zeroed: leftover bytes would reach both
 * the image and the checksums. Each tagged descriptor is filled first and sealed last by
 * FinishTag, because the tag holds a CRC of the body. Volume structures carry sector numbers of
 * the whole image, while allocation descriptors count blocks from the partition start. VolumeInfo
 * ties the parts together, so the same values must go to the volume, integrity and file set
 * writers.
 */
#include "datadisc/Udf.h"

#include <cstring>

#include "datadisc/ImageBytes.h"

namespace quarn::datadisc::udf {

namespace {

constexpr std::size_t kTagLength = 16;
constexpr std::uint16_t kDescriptorVersion = 2;  // NSR02, the version UDF 1.02 records
constexpr char kImplementationId[] = "*quarn videodvd";

}  // namespace

// CRC-16 with polynomial 0x1021, start value 0, highest bit first. The single byte 0x01 becomes
// 0x0100, reaches 0x8000 after seven shifts, and the eighth yields 0x1021. Empty or all-zero input
// gives 0.
std::uint16_t Crc(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

// Call this after the last change to the descriptor; a later write would leave the CRC stale.
// descriptorLength includes the 16 tag bytes and must not be below 16, or the unsigned subtraction
// wraps. A length of 512 puts 496 bytes under the CRC. location must be the block where the
// descriptor will lie, since readers compare the two.
void FinishTag(std::uint8_t* descriptor, std::uint16_t identifier, std::uint32_t location,
               std::size_t descriptorLength) {
  const std::size_t crcLength = descriptorLength - kTagLength;
  Put16LE(descriptor + 0, identifier);
  Put16LE(descriptor + 2, kDescriptorVersion);
  descriptor[4] = 0;
  descriptor[5] = 0;
  Put16LE(descriptor + 6, 1);
  Put16LE(descriptor + 8, Crc(descriptor + kTagLength, crcLength));
  Put16LE(descriptor + 10, static_cast<std::uint16_t>(crcLength));
  Put32LE(descriptor + 12, location);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < kTagLength; ++i) {
    // The checksum covers the finished tag, including CRC and location, so it comes last. Byte 4
    // is its own slot and stays out of the sum.
    if (i != 4) sum = static_cast<std::uint8_t>(sum + descriptor[i]);
  }
  descriptor[4] = sum;
}

// The first byte tells the width, 8 or 16 bits per character, and a single character above 0xFF
// makes the whole string wide. "AB" gives 08 41 42; U+0100 alone gives 10 01 00, high byte first.
// Empty text gives no bytes at all, not a lone width byte.
std::vector<std::uint8_t> EncodeCs0(const std::u16string& text) {
  bool narrow = true;
  for (char16_t c : text) {
    if (c > 0xFF) narrow = false;
  }
  std::vector<std::uint8_t> out;
  if (text.empty()) return out;
  out.reserve(1 + text.size() * (narrow ? 1 : 2));
  out.push_back(narrow ? 8 : 16);
  for (char16_t c : text) {
    if (!narrow) out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

// Cuts text that is too long by whole characters and stores the used length, width byte included,
// in the field's last byte. A 32-byte field holds 30 narrow or 15 wide characters: 20 wide ones
// encode to 41 bytes and shrink to 31. Empty text leaves the field untouched, which reads as
// length 0 in a zeroed buffer.
void PutDstring(std::uint8_t* field, std::size_t fieldLength, const std::u16string& text) {
  std::vector<std::uint8_t> bytes = EncodeCs0(text);
  if (bytes.empty()) return;
  const std::size_t unit = bytes[0] == 8 ? 1 : 2;
  std::size_t length = bytes.size();
  while (length > fieldLength - 1) length -= unit;
  // A 16-bit name must not end on the first half of a surrogate pair.
  if (unit == 2 && length >= 3 && bytes[length - 2] >= 0xD8 && bytes[length - 2] <= 0xDB) length -= 2;
  std::memcpy(field, bytes.data(), length);
  field[fieldLength - 1] = static_cast<std::uint8_t>(length);
}

void PutCharspec(std::uint8_t* field) {
  static const char kInfo[] = "OSTA Compressed Unicode";
  field[0] = 0;  // CS0
  std::memcpy(field + 1, kInfo, sizeof(kInfo) - 1);
}

void PutTimestamp(std::uint8_t* field, std::int64_t secondsSinceEpoch) {
  const CivilTime t = ToCivil(secondsSinceEpoch);
  Put16LE(field + 0, 0x1000);  // type 1 (local time), offset 0 minutes from UTC
  Put16LE(field + 2, static_cast<std::uint16_t>(t.year));
  field[4] = static_cast<std::uint8_t>(t.month);
  field[5] = static_cast<std::uint8_t>(t.day);
  field[6] = static_cast<std::uint8_t>(t.hour);
  field[7] = static_cast<std::uint8_t>(t.minute);
  field[8] = static_cast<std::uint8_t>(t.second);
  field[9] = field[10] = field[11] = 0;
}

// Fills a 32-byte identifier: one flag byte, 23 name bytes and 8 suffix bytes. Longer input is
// cut, and no terminator is stored. suffix may be null when suffixLength is 0, as the copy is then
// skipped.
void PutRegid(std::uint8_t* field, const char* identifier, const std::uint8_t* suffix, std::size_t suffixLength) {
  field[0] = 0;
  const std::size_t length = std::strlen(identifier);
  std::memcpy(field + 1, identifier, length > 23 ? 23 : length);
  if (suffixLength > 8) suffixLength = 8;
  if (suffixLength > 0) std::memcpy(field + 24, suffix, suffixLength);
}

void PutDomainRegid(std::uint8_t* field) {
  // The revision is stored low byte first; the final 0 leaves the domain's write-protect flags
  // clear.
  const std::uint8_t suffix[3] = {kUdfRevision & 0xFF, kUdfRevision >> 8, 0};
  PutRegid(field, "*OSTA UDF Compliant", suffix, sizeof(suffix));
}

void PutUdfRegid(std::uint8_t* field, const char* identifier) {
  const std::uint8_t suffix[2] = {kUdfRevision & 0xFF, kUdfRevision >> 8};
  PutRegid(field, identifier, suffix, sizeof(suffix));
}

void PutImplementationRegid(std::uint8_t* field) { PutRegid(field, kImplementationId, nullptr, 0); }

// Takes 16 bytes in the descriptor, of which the last six are left as they were. length is in
// bytes, block counts from the partition start.
void PutLongAd(std::uint8_t* field, std::uint32_t length, std::uint32_t block) {
  Put32LE(field + 0, length);
  Put32LE(field + 4, block);
  Put16LE(field + 8, 0);  // partition reference 0
}

// Takes 8 bytes and names no partition: the block lies in the same partition as the descriptor
// that holds it.
void PutShortAd(std::uint8_t* field, std::uint32_t length, std::uint32_t block) {
  Put32LE(field + 0, length);
  Put32LE(field + 4, block);
}

// Fills six consecutive sectors, one descriptor in each. firstSector affects nothing but the tags,
// so a second copy elsewhere needs another call with its own firstSector; copied bytes would carry
// wrong locations.
void WriteVolumeSequence(std::uint8_t* sectors, std::uint32_t firstSector, const VolumeInfo& info) {
  // Primary volume descriptor (ECMA-167 3/10.1).
  std::uint8_t* d = sectors;
  Put32LE(d + 16, 0);  // volume descriptor sequence number
  Put32LE(d + 20, 0);  // primary volume descriptor number
  PutDstring(d + 24, 32, info.label);
  Put16LE(d + 56, 1);  // volume sequence number
  Put16LE(d + 58, 1);  // maximum volume sequence number
  Put16LE(d + 60, 2);  // interchange level: one volume of a volume set
  Put16LE(d + 62, 2);
  Put32LE(d + 64, 1);  // character set list: CS0
  Put32LE(d + 68, 1);
  PutDstring(d + 72, 128, info.volumeSetId);
  PutCharspec(d + 200);
  PutCharspec(d + 264);
  PutImplementationRegid(d + 344);  // application identifier
  PutTimestamp(d + 376, info.timestamp);
  PutImplementationRegid(d + 388);
  FinishTag(d, kTagPrimaryVolume, firstSector, 512);

  // Implementation use volume descriptor carrying the UDF logical volume information (UDF 2.2.7).
  d = sectors + kBlockSize;
  Put32LE(d + 16, 1);
  PutUdfRegid(d + 20, "*UDF LV Info");
  PutCharspec(d + 52);
  PutDstring(d + 116, 128, info.label);
  PutImplementationRegid(d + 352);
  FinishTag(d, kTagImplementationUse, firstSector + 1, 512);

  // Partition descriptor (3/10.5): one read-only partition holding every file.
  d = sectors + 2 * kBlockSize;
  Put32LE(d + 16, 2);
  Put16LE(d + 20, 1);  // allocated
  Put16LE(d + 22, 0);  // partition number
  PutRegid(d + 24, "+NSR02", nullptr, 0);
  Put32LE(d + 184, 1);  // access type: read only
  // The absolute sector that serves as logical block 0 for the file set, file entries and file
  // data.
  Put32LE(d + 188, info.partitionStart);
  Put32LE(d + 192, info.partitionLength);
  PutImplementationRegid(d + 196);
  FinishTag(d, kTagPartition, firstSector + 2, 512);

  // Logical volume descriptor (3/10.6) with one type 1 partition map.
  d = sectors + 3 * kBlockSize;
  Put32LE(d + 16, 3);
  PutCharspec(d + 20);
  PutDstring(d + 84, 128, info.label);
  Put32LE(d + 212, kBlockSize);
  PutDomainRegid(d + 216);
  PutLongAd(d + 248, kBlockSize, 0);  // the file set descriptor is logical block 0
  // The one partition map takes the 6 bytes at offsets 440 to 445, hence the descriptor length of
  // 446 passed to FinishTag. Another map would change this length, the count and that total.
  Put32LE(d + 264, 6);                // map table length
  Put32LE(d + 268, 1);                // number of partition maps
  PutImplementationRegid(d + 272);
  Put32LE(d + 432, 2 * kBlockSize);  // integrity sequence extent: LVID and terminator
  // Must be the sector where WriteIntegritySequence's output is placed, which tags itself with the
  // same value.
  Put32LE(d + 436, info.integritySector);
  d[440] = 1;  // partition map type 1
  d[441] = 6;
  Put16LE(d + 442, 1);  // volume sequence number
  Put16LE(d + 444, 0);  // partition number
  FinishTag(d, kTagLogicalVolume, firstSector + 3, 446);

  // Unallocated space descriptor (3/10.8): nothing is free on a finished image.
  d = sectors + 4 * kBlockSize;
  Put32LE(d + 16, 4);
  Put32LE(d + 20, 0);
  // With zero allocation descriptors the descriptor ends after its 24-byte fixed part.
  FinishTag(d, kTagUnallocatedSpace, firstSector + 4, 24);

  d = sectors + 5 * kBlockSize;
  FinishTag(d, kTagTerminating, firstSector + 5, 512);
}

// Both extents are declared as 16 sectors, though WriteVolumeSequence fills six; the terminating
// descriptor ends the reading early. Every anchor needs its own call, because location goes into
// the tag.
void WriteAnchor(std::uint8_t* sector, std::uint32_t location, std::uint32_t mainSequence,
                 std::uint32_t reserveSequence) {
  Put32LE(sector + 16, 16 * kBlockSize);
  Put32LE(sector + 20, mainSequence);
  Put32LE(sector + 24, 16 * kBlockSize);
  Put32LE(sector + 28, reserveSequence);
  FinishTag(sector, kTagAnchor, location, 512);
}

void WriteIntegritySequence(std::uint8_t* sectors, const VolumeInfo& info) {
  std::uint8_t* d = sectors;
  PutTimestamp(d + 16, info.timestamp);
  // Marks the volume as cleanly closed, so readers can take the counts and sizes below as final.
  Put32LE(d + 28, 1);  // close integrity descriptor
  Put64LE(d + 40, info.nextUniqueId);
  Put32LE(d + 72, 1);   // number of partitions
  // The 46 bytes are the 32-byte identifier, two 4-byte counts and three 2-byte revisions. They
  // start at offset 88, so the descriptor ends at 134.
  Put32LE(d + 76, 46);  // length of implementation use
  Put32LE(d + 80, 0);   // free space table
  Put32LE(d + 84, info.partitionLength);
  PutImplementationRegid(d + 88);
  Put32LE(d + 120, info.files);
  Put32LE(d + 124, info.directories);
  Put16LE(d + 128, kUdfRevision);  // minimum read revision
  Put16LE(d + 130, kUdfRevision);  // minimum write revision
  Put16LE(d + 132, kUdfRevision);  // maximum write revision
  FinishTag(d, kTagIntegrity, info.integritySector, 134);
  FinishTag(sectors + kBlockSize, kTagTerminating, info.integritySector + 1, 512);
}

// Takes two blocks: the file set descriptor and its terminator. block is relative to the partition
// and has to agree with the logical volume descriptor, which points to block 0.
void WriteFileSet(std::uint8_t* blocks, std::uint32_t block, const VolumeInfo& info) {
  std::uint8_t* d = blocks;
  PutTimestamp(d + 16, info.timestamp);
  Put16LE(d + 28, 3);  // interchange level
  Put16LE(d + 30, 3);
  Put32LE(d + 32, 1);
  Put32LE(d + 36, 1);
  Put32LE(d + 40, 0);  // file set number
  Put32LE(d + 44, 0);  // file set descriptor number
  PutCharspec(d + 48);
  PutDstring(d + 112, 128, info.label);
  PutCharspec(d + 240);
  PutDstring(d + 304, 32, info.label);
  PutLongAd(d + 400, kBlockSize, info.rootIcbBlock);
  PutDomainRegid(d + 416);
  FinishTag(d, kTagFileSet, block, 512);
  FinishTag(blocks + kBlockSize, kTagTerminating, block + 1, 512);
}

// Describes one contiguous run starting at firstBlock. Returns false, with the block untouched,
// when the extent list does not fit behind the 176-byte header: a 2048-byte block has room for
// (2048 - 176) / 8 = 234 extents.
bool WriteFileEntry(std::uint8_t* block, std::uint32_t location, const FileEntryInfo& info) {
  constexpr std::size_t kHeader = 176;
  // Rounds up, so one byte beyond kMaxExtentLength needs a second extent. An empty file gets none,
  // and its firstBlock is not recorded.
  const std::uint64_t extents = info.size == 0 ? 0 : (info.size + kMaxExtentLength - 1) / kMaxExtentLength;
  const std::uint64_t adLength = extents * 8;
  if (kHeader + adLength > kBlockSize) return false;
  std::uint8_t* d = block;
  // ICB tag (4/14.6): strategy 4, one entry, short allocation descriptors.
  Put32LE(d + 16, 0);
  Put16LE(d + 20, 4);
  Put16LE(d + 22, 0);
  Put16LE(d + 24, 1);
  // File type 4 is a directory, 5 an ordinary file.
  d[27] = info.isDirectory ? 4 : 5;
  Put16LE(d + 34, 0);            // flags: short_ad, nothing else
  Put32LE(d + 36, 0xFFFFFFFFu);  // uid: not specified
  Put32LE(d + 40, 0xFFFFFFFFu);  // gid: not specified
  // Read for everyone; folders also "execute" (search). Nothing is writable on a pressed disc.
  const std::uint32_t permissions = info.isDirectory ? 0x14A5u : 0x1084u;
  Put32LE(d + 44, permissions);
  Put16LE(d + 48, info.linkCount);
  Put64LE(d + 56, info.size);
  // Blocks recorded, rounded up: 2049 bytes count as 2.
  Put64LE(d + 64, (info.size + kBlockSize - 1) / kBlockSize);
  PutTimestamp(d + 72, info.timestamp);
  PutTimestamp(d + 84, info.timestamp);
  PutTimestamp(d + 96, info.timestamp);
  Put32LE(d + 108, 1);  // checkpoint
  PutImplementationRegid(d + 128);
  Put64LE(d + 160, info.uniqueId);
  Put32LE(d + 168, 0);
  Put32LE(d + 172, static_cast<std::uint32_t>(adLength));
  std::uint64_t remaining = info.size;
  std::uint32_t next = info.firstBlock;
  for (std::uint64_t i = 0; i < extents; ++i) {
    const std::uint32_t length =
        remaining > kMaxExtentLength ? kMaxExtentLength : static_cast<std::uint32_t>(remaining);
    PutShortAd(d + kHeader + 8 * i, length, next);
    // Every extent before the last is full, so a fixed step keeps the run contiguous. This relies
    // on kMaxExtentLength being a multiple of the block size.
    next += kMaxExtentLength / kBlockSize;
    remaining -= length;
  }
  FinishTag(d, kTagFileEntry, location, kHeader + static_cast<std::size_t>(adLength));
  return true;
}

// Rounds the 38 fixed bytes plus the name up to a multiple of 4: no name gives 40, a 3-byte name
// gives 44.
std::size_t FileIdentifierLength(std::size_t nameLength) { return (38 + nameLength + 3) / 4 * 4; }

// Appends one directory entry to out, whose size afterwards is where the next entry starts. name
// is already encoded, width byte included, and must not exceed 255 bytes because its length is
// stored in one byte.
void AppendFileIdentifier(std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>& name, bool isDirectory,
                          bool isParent, std::uint32_t icbBlock, std::uint32_t tagBlock) {
  const std::size_t length = FileIdentifierLength(name.size());
  const std::size_t start = out->size();
  // Zero-fills the new bytes, padding included, before the CRC covers them. The pointer is taken
  // afterwards, since growing the vector can move its storage.
  out->resize(start + length, 0);
  std::uint8_t* d = out->data() + start;
  Put16LE(d + 16, 1);  // file version number
  d[18] = static_cast<std::uint8_t>((isDirectory ? 0x02 : 0) | (isParent ? 0x08 : 0));
  d[19] = static_cast<std::uint8_t>(name.size());
  PutLongAd(d + 20, kBlockSize, icbBlock);
  Put16LE(d + 36, 0);  // no implementation use
  if (!name.empty()) std::memcpy(d + 38, name.data(), name.size());
  FinishTag(d, kTagFileIdentifier, tagBlock, length);
}

// Fills three sectors that announce the file system before any descriptor is read. Their order
// matters: BEA01 opens the area, NSR02 names the standard and TEA01 closes it. They carry no tag
// or CRC.
void WriteRecognitionSequence(std::uint8_t* sectors) {
  static const char* const kIdentifiers[3] = {"BEA01", "NSR02", "TEA01"};
  for (int i = 0; i < 3; ++i) {
    std::uint8_t* d = sectors + i * kBlockSize;
    d[0] = 0;
    std::memcpy(d + 1, kIdentifiers[i], 5);
    d[6] = 1;
  }
}

}  // namespace quarn::datadisc::udf
