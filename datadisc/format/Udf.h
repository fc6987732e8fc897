// UDF 1.02 (ECMA-167 with the OSTA profile) building blocks: the descriptor
// tag with its checksum and CRC, OSTA CS0 names, dstrings, timestamps, entity
// identifiers, and the descriptors of the volume and of the file set.
//
// Every writer fills a descriptor struct of UdfDescriptors.h, copies it into a
// caller-supplied buffer (zeroed by the caller) and finishes the tag last, so
// the CRC covers the final bytes. Nothing here allocates except the name
// encoders and AppendFileIdentifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datadisc/format/UdfDescriptors.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc::udf {

// A logical block of the volume is one sector (burner::kSectorSize), as UDF on
// a DVD requires; block numbers below count from the partition's start.
constexpr std::uint16_t kUdfRevision = 0x0102;

// Tag identifiers (ECMA-167 3/7.2.1 and 4/7.2.1).
enum TagId : std::uint16_t {
  kTagPrimaryVolume = 1,
  kTagAnchor = 2,
  kTagImplementationUse = 4,
  kTagPartition = 5,
  kTagLogicalVolume = 6,
  kTagUnallocatedSpace = 7,
  kTagTerminating = 8,
  kTagIntegrity = 9,
  kTagFileSet = 256,
  kTagFileIdentifier = 257,
  kTagAllocationExtent = 258,
  kTagFileEntry = 261,
  kTagExtendedFileEntry = 266,
};

// CRC-CCITT as ECMA-167 7.2.6 defines it: polynomial x^16 + x^12 + x^5 + 1,
// initial value 0, no reflection, no final inversion.
std::uint16_t Crc(const std::uint8_t* data, std::size_t length);

// Completes the 16-byte tag at the start of `descriptor`: identifier, version 2,
// serial number 1, CRC over the `descriptorLength - 16` bytes after the tag,
// `location` (the sector, or for partition contents the logical block, holding
// the descriptor), and the checksum over the tag's other 15 bytes.
void FinishTag(std::uint8_t* descriptor, std::uint16_t identifier, std::uint32_t location,
               std::size_t descriptorLength);

// OSTA CS0 form of a UTF-16 name: compression id 8 and one byte per character
// when every unit is below 256, else id 16 and big-endian units.
std::vector<std::uint8_t> EncodeCs0(const std::u16string& text);
// OSTA compressed unicode (compression id 8 or 16; 254 and 255 of UDF 2.50 alike)
// as UTF-8; false for another id or an odd count of 16-bit bytes.
bool DecodeCs0(const std::uint8_t* bytes, std::size_t length, std::string* utf8);
// What a dstring field of `fieldLength` bytes holds of `text`: all of it when
// it fits, else the longer of its first characters below 256 up to
// fieldLength - 2 (8-bit CS0) and its first (fieldLength - 2) / 2 units
// (16-bit), without half a surrogate pair. A 32-byte field holds 30 characters
// of Latin-1, or 15 of others.
constexpr std::size_t kVolumeIdentifierBytes = 32;          // primary volume, file set
constexpr std::size_t kLogicalVolumeIdentifierBytes = 128;  // logical volume
std::u16string DstringText(const std::u16string& text, std::size_t fieldLength);
// A dstring field of `fieldLength` bytes: the CS0 bytes of DstringText and
// their count in the last byte. An empty text leaves the field all zero.
void PutDstring(std::uint8_t* field, std::size_t fieldLength, const std::u16string& text);
// The charspec of OSTA CS0.
void PutCharspec(Charspec* field);
// The timestamp of `secondsSinceEpoch` (UTC, local time type, offset 0).
void PutTimestamp(Timestamp* field, std::int64_t secondsSinceEpoch);
// An entity identifier: flags 0, `identifier` (at most 23 characters) and
// `suffixLength` bytes of suffix (at most 8).
void PutRegid(EntityId* field, const char* identifier, const std::uint8_t* suffix, std::size_t suffixLength);
// The domain identifier "*OSTA UDF Compliant" with revision 1.02, as the LVD and FSD carry it.
void PutDomainRegid(EntityId* field);
// An identifier of the UDF kind ("*UDF LV Info") with the UDF revision suffix.
void PutUdfRegid(EntityId* field, const char* identifier);
// This writer's implementation identifier.
void PutImplementationRegid(EntityId* field);
// A long_ad: length (top two bits are the extent type; 0 = recorded), logical block, partition 0.
void PutLongAd(LongAd* field, std::uint32_t length, std::uint32_t block);
// A short_ad: length (recorded extent) and logical block.
void PutShortAd(ShortAd* field, std::uint32_t length, std::uint32_t block);

// The longest extent one allocation descriptor can describe that still ends on
// a block boundary (the length field has 30 bits).
constexpr std::uint32_t kMaxExtentLength = 0x40000000u - burner::kSectorSize;

// What the volume descriptors need to know about the image.
struct VolumeInfo {
  std::u16string label;               // logical volume and file set identifier
  std::u16string volumeSetId;         // starts with 16 hex digits, unique per image
  std::int64_t timestamp = 0;         // seconds since 1970 UTC
  std::uint32_t partitionStart = 0;   // sector of logical block 0
  std::uint32_t partitionLength = 0;  // blocks
  std::uint32_t integritySector = 0;  // sector of the LVID (a terminating descriptor follows)
  std::uint32_t rootIcbBlock = 0;     // logical block of the root folder's file entry
  std::uint32_t files = 0;            // counts for the LVID
  std::uint32_t directories = 0;
  std::uint64_t nextUniqueId = 0;
};

// A volume descriptor sequence (PVD, IUVD, PD, LVD, USD, TD) of 6 sectors,
// written as if it started at `firstSector`.
constexpr std::uint32_t kVolumeSequenceSectors = 6;
void WriteVolumeSequence(std::uint8_t* sectors, std::uint32_t firstSector, const VolumeInfo& info);
// The anchor at `sector`, naming the main and the reserve sequence (16 sectors each).
void WriteAnchor(std::uint8_t* sector, std::uint32_t location, std::uint32_t mainSequence,
                 std::uint32_t reserveSequence);
// The closed logical volume integrity descriptor at `sector`, then a terminating descriptor in the next.
void WriteIntegritySequence(std::uint8_t* sectors, const VolumeInfo& info);
// The file set descriptor at logical block `block`, then a terminating descriptor in the next block.
void WriteFileSet(std::uint8_t* blocks, std::uint32_t block, const VolumeInfo& info);

// The parts of a file entry.
struct FileEntryInfo {
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::uint32_t firstBlock = 0;  // logical block of the first byte (ignored when size is 0)
  std::uint16_t linkCount = 1;
  std::uint64_t uniqueId = 0;
  std::int64_t timestamp = 0;
};
// The number of short_ads a file entry gives `size` bytes: one per
// kMaxExtentLength, none for an empty file.
std::uint64_t ExtentCount(std::uint64_t size);
// True when the short_ads of `size` bytes fit in the block after the file entry.
bool FitsInFileEntry(std::uint64_t size);
// A file entry at logical block `block`, its data described by short_ads over
// consecutive blocks (one unless the data is longer than kMaxExtentLength).
// Returns false, writing nothing, when the allocation descriptors would not fit
// in the block (FitsInFileEntry).
[[nodiscard]] bool WriteFileEntry(std::uint8_t* block, std::uint32_t location, const FileEntryInfo& info);

// One file identifier descriptor, appended to `out`. `name` is a CS0 name
// (empty for the parent entry); `tagBlock` is the logical block where the
// descriptor starts.
void AppendFileIdentifier(std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>& name, bool isDirectory,
                          bool isParent, std::uint32_t icbBlock, std::uint32_t tagBlock);
// The length that AppendFileIdentifier gives a name of `nameLength` CS0 bytes.
std::size_t FileIdentifierLength(std::size_t nameLength);

// The beginning, the NSR and the end descriptor of the volume recognition
// sequence, one per sector, written at `sectors`.
void WriteRecognitionSequence(std::uint8_t* sectors);

}  // namespace quarn::datadisc::udf
