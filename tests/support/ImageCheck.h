// An independent reader of the disc images the writer makes, for tests: it
// walks the UDF side (anchors, volume descriptors, file set, file entries,
// identifiers) and both ISO 9660 sides (primary and Joliet, with their path
// tables), checks every descriptor tag, checksum and CRC on the way, and
// reports what each side lists. It shares no code with the writer, so a
// fault in the writer's helpers cannot hide itself here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ImageExtent {
  std::uint32_t sector = 0;
  std::uint64_t size = 0;
  bool isFolder = false;
  int extents = 1;  // allocation descriptors (UDF) recording the file
  // The recorded time in seconds since 1970 UTC: the directory record's date
  // (ISO 9660, Joliet) or the file entry's modification time (UDF).
  std::int64_t time = 0;
};

struct ParsedImage {
  std::vector<std::string> errors;  // every structural fault found; empty for a sound image
  std::uint32_t totalSectors = 0;   // image length / 2048
  std::uint32_t isoVolumeSectors = 0;
  std::uint32_t partitionStart = 0;
  std::uint32_t partitionLength = 0;
  std::uint32_t firstDataSector = 0;     // lowest sector of any file's data
  std::uint32_t lastMetadataSector = 0;  // highest sector of any descriptor, directory or path table
  std::string udfLabel;                  // logical volume identifier (UTF-8)
  std::string isoLabel;                  // primary volume identifier, trailing spaces removed
  std::string jolietLabel;
  std::string udfPrimaryLabel;   // the primary volume descriptor's volume identifier (UTF-8)
  std::int64_t isoRootTime = 0;  // the root record's time in the primary volume descriptor
  // Path ("/VIDEO_TS/VIDEO_TS.IFO") to extent. UDF paths use the recorded names
  // (UTF-8); ISO paths the recorded identifiers with ";1"; Joliet paths the
  // UCS-2 identifiers as UTF-8, ";1" removed.
  std::map<std::string, ImageExtent> udf;
  std::map<std::string, ImageExtent> iso;
  std::map<std::string, ImageExtent> joliet;
  std::vector<std::string> udfOrder;  // UDF paths in directory order (depth first)
};

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);
ParsedImage ParseImage(const std::vector<std::uint8_t>& image);

// CRC-CCITT of ECMA-167 (polynomial 0x1021, initial 0), written here anew.
std::uint16_t EcmaCrc(const std::uint8_t* data, std::size_t length);

void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Bytes that differ from file to file and from sector to sector, so that a
// misplaced or truncated copy never compares equal by accident.
std::string Pattern(const std::string& seed, std::size_t size);

// Big-endian fields of a byte buffer (bounds-checked: a test reading past the
// end throws rather than reading foreign memory).
std::uint32_t Be32(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint16_t Be16(const std::vector<std::uint8_t>& bytes, std::size_t at);
void PutBe32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value);

// Moves the start sector of title set `from` and of every later one `sectors`
// further out in VIDEO_TS.IFO and VIDEO_TS.BUP alike, so that the layout must put
// a filler before VTS_<from>_0.IFO.
void ShiftTitleSets(const std::filesystem::path& videoTs, int from, std::uint32_t sectors);

// Moves the title VOBs of title set `number` `sectors` further from its IFO, in
// its IFO and BUP alike (the title set grows by as much), so that the layout
// must put a filler between the menu (or the IFO) and the first title file.
// Title sets after it must move too (ShiftTitleSets).
void ShiftTitleVobs(const std::filesystem::path& videoTs, int number, std::uint32_t sectors);

// True when `sector` of the image holds a navigation pack, which starts every
// VOBU: an MPEG-2 pack header, a system header, then the private stream 2
// packet of the PCI.
bool IsNavigationPack(const std::vector<std::uint8_t>& image, std::uint64_t sector);

// What a standalone player relies on, read from the image alone (gtest
// assertions): each title set's IFO where VIDEO_TS.IFO says, its title VOBs
// where the IFO says, and every VOBU address of its map on a navigation pack.
void CheckPlayerSectors(const std::vector<std::uint8_t>& image, const ParsedImage& parsed);

}  // namespace testsupport
