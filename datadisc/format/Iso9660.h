// ISO 9660 and Joliet building blocks: the names each side records, the order
// of directory records, directory and path table records, and the volume
// descriptors.
//
// The primary side uses interchange level 1 names (at most eight d-characters,
// a dot, at most three, then ";1"), which every player and operating system
// reads; the Joliet side carries the full names in UCS-2. Numbers are
// written both-endian where the format says so. Writers fill the records of
// Iso9660Descriptors.h and copy them into caller-zeroed buffers; nothing here
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn::datadisc::iso9660 {

// Longest Joliet identifier, in UCS-2 units, including a file's ";1".
constexpr std::size_t kJolietMaxUnits = 64;
// The volume identifier: 32 d-characters, or 16 UCS-2 units for Joliet.
constexpr std::size_t kLevelOneLabelCharacters = 32;
constexpr std::size_t kJolietLabelUnits = 16;

// The characters a Joliet name may not hold: controls, '*', '/', ':', ';', '?', '\\'.
bool IsJolietForbidden(char16_t c);

// The level 1 form of a name: upper case, a Latin letter with an accent as its
// base letter ("é" => "E", "Æ" => "AE"), every other character outside A-Z,
// 0-9 and '_' replaced by '_', the part before the last dot cut to 8 and the part after
// it to 3 characters. Files get ".EXT;1" (the dot even without an extension),
// folders neither. "video_ts.ifo" => "VIDEO_TS.IFO;1", "notes.text" => "NOTES.TEX;1",
// "a.b.c" (folder) => "A_B_C".
std::string LevelOneName(const std::u16string& name, bool isFolder);
// The Joliet form of a name: the UTF-16 name with the characters Joliet forbids
// (controls, '*', '/', ':', ';', '?', '\\') replaced by '_', cut to fit 64 units
// with ";1" appended for files.
std::u16string JolietName(const std::u16string& name, bool isFolder);

// One entry of a directory to be named: its name as given, and its kind.
struct NameRequest {
  std::u16string name;
  bool isFolder = false;
};

// What each side records for one entry.
struct RecordedName {
  std::string levelOne;
  std::u16string joliet;
};

// The names of one directory's entries on both sides, in the order of
// `entries`, unique on each as readers show them (without ";1", and on the
// primary side without the dot of an empty extension, so a file "A.;1" and a
// folder "A" collide). A name leads to the file it was made from: where names
// collide, the entry whose name the side records most faithfully keeps it
// (unchanged, then changed only in case, then with characters replaced or
// cut; among equals, the first in `entries`), and the others get their base
// ended with a number ("NOTES1.TEX;1", "NOTES2.TEX;1"; Joliet
// "name~1.txt;1"). A numbered name is never the unnumbered name of another
// entry: those are all handed out first. "a_", "a*" => Joliet "a_;1",
// "a_~1;1"; "file_100", "file_1000" => "FILE_100.;1", "FILE_101.;1" unless
// that is the name of a "file_101".
std::vector<RecordedName> NameDirectory(const std::vector<NameRequest>& entries);

// The order of records in an ISO 9660 directory (ISO 9660 9.3): by base name,
// then extension, each padded with spaces, then version. True when a sorts first.
bool LevelOneLess(const std::string& a, const std::string& b);
// Joliet directories sort by code unit.
bool JolietLess(const std::u16string& a, const std::u16string& b);

// A directory record's identifier: the recorded bytes (d-characters, or UCS-2
// big-endian), or the single byte 0 ("this folder") or 1 ("parent").
std::vector<std::uint8_t> LevelOneIdentifier(const std::string& name);
std::vector<std::uint8_t> JolietIdentifier(const std::u16string& name);

// Length of a directory record with an identifier of `identifierLength` bytes.
std::size_t DirectoryRecordLength(std::size_t identifierLength);
// Writes one directory record at `out` and returns its length.
std::size_t PutDirectoryRecord(std::uint8_t* out, const std::vector<std::uint8_t>& identifier, std::uint32_t extent,
                               std::uint32_t length, bool isFolder, std::int64_t timestamp);

// Bytes of a path table record with an identifier of `identifierLength` bytes.
std::size_t PathTableRecordLength(std::size_t identifierLength);
// Writes one path table record; `bigEndian` selects the M table form over the L form.
std::size_t PutPathTableRecord(std::uint8_t* out, const std::vector<std::uint8_t>& identifier, std::uint32_t extent,
                               std::uint16_t parentNumber, bool bigEndian);

// What a volume descriptor records beside the label; each text is cut and
// mapped as each side requires (empty: spaces).
struct VolumeIds {
  std::u16string system;
  std::u16string volumeSet;
  std::u16string publisher;
  std::u16string dataPreparer;
  std::u16string application;
  std::uint16_t volumeSetSize = 1;
  std::uint16_t volumeSequenceNumber = 1;
};

struct VolumeInfo {
  bool joliet = false;   // supplementary descriptor with the Joliet escape sequence
  std::u16string label;  // cut and mapped as each side requires
  VolumeIds ids;
  std::uint32_t volumeSectors = 0;
  std::uint32_t pathTableSize = 0;
  std::uint32_t pathTableL = 0;  // sector of the little-endian table
  std::uint32_t pathTableM = 0;  // sector of the big-endian table
  std::uint32_t rootExtent = 0;
  std::uint32_t rootLength = 0;
  std::int64_t timestamp = 0;  // the volume's creation and modification time
  std::int64_t rootTime = 0;   // the root directory record's time
};
// The primary (or, with `joliet`, supplementary) volume descriptor sector.
void WriteVolumeDescriptor(std::uint8_t* sector, const VolumeInfo& info);
// The volume descriptor set terminator sector.
void WriteTerminator(std::uint8_t* sector);
// The label as ISO 9660 d-characters, at most 32: "My Movie été" => "MY_MOVIE_ETE".
std::string LevelOneLabel(const std::u16string& label);
// `text` in the a-characters of the primary descriptor's identifiers: a-z as
// A-Z, A-Z 0-9 space and !"%&'()*+,-./:;<=>?_ kept, any other character "_".
std::u16string ACharacters(const std::u16string& text);
// The label as the Joliet volume identifier holds it and readers show it: its
// first 16 units, a surrogate pair kept whole or left out, without the spaces
// that end it (the field is padded with spaces, so no reader sees them).
std::u16string JolietLabel(const std::u16string& label);

}  // namespace quarn::datadisc::iso9660
