// A complete DVD-Video folder described by a handful of numbers, for the layout
// tests and the layout benchmark.
//
// A DiscShape names the video manager and the title sets: information file
// lengths, optional menu files, title file lengths in bytes (so a file can end
// in a partial sector) and the sector fields that the layout reads. Fields left
// unset take the values of a disc without a spare sector: every file starts
// right where the one before it ends (lengths rounded up to whole sectors, as
// they are written). MakeDiscFiles turns the disc into the files of VIDEO_TS,
// information files written by VmgIfoBuilder / VtsIfoBuilder and each backup
// copy equal to its information file. A test may change that list (drop a file,
// lengthen a backup copy) and then make the same disc as a stream-backed node
// tree (MakeDiscTree) and as a folder on disk (WriteDiscFolder, video object
// files sparse), so that both build operations see the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quarn/burner/Sector.h"
#include "support/IfoBuilder.h"
#include "support/Trees.h"

namespace testsupport {

constexpr std::uint64_t kSectorBytes = quarn::burner::kSectorSize;

// Sectors a file of `bytes` occupies when written.
inline std::uint32_t WholeSectorsOf(std::uint64_t bytes) {
  return static_cast<std::uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes);
}

struct ManagerShape {
  std::optional<std::uint32_t> ifoSectors;      // VIDEO_TS.IFO (and .BUP); default: the builder's own length
  std::optional<std::uint64_t> menuBytes;       // VIDEO_TS.VOB; no menu file when unset
  std::optional<std::uint32_t> vmgLastSector;   // default: IFO, menu and BUP back to back
  std::optional<std::uint32_t> vmgiLastSector;  // default: ifoSectors - 1
  std::optional<std::uint32_t> vmgmVobsSector;  // default: ifoSectors with a menu file, else 0
  std::optional<std::uint16_t> titleSetCount;   // default: the number of title sets
  VmgIfoBuilder ifo;  // every other knob; the fields above, the titles and the attribute records are set over it
};

struct TitleSetShape {
  std::optional<std::uint32_t> startSector;  // default: right after the video manager or the title set before
  std::optional<std::uint32_t> ifoSectors;   // VTS_nn_0.IFO (and .BUP); default: the builder's own length
  std::optional<std::uint64_t> menuBytes;    // VTS_nn_0.VOB; no menu file when unset
  // (p, bytes) of each VTS_nn_p.VOB written, p from 1 to 9.
  std::vector<std::pair<int, std::uint64_t>> titleFiles = {{1, 100 * kSectorBytes}};
  std::optional<std::uint32_t> vtsLastSector;    // default: IFO, menu, title files and BUP back to back
  std::optional<std::uint32_t> vtsmVobsSector;   // default: ifoSectors with a menu file, else 0
  std::optional<std::uint32_t> vtsttVobsSector;  // default: right after the menu file, or after the IFO
  int titles = 1;                                // titles of the title search table that play this title set
  VtsIfoBuilder ifo;                             // every other knob; the sector fields above are set over it
};

struct DiscShape {
  ManagerShape manager;
  std::vector<TitleSetShape> titleSets = {TitleSetShape{}};  // title set i + 1 at position i
};

// One file of VIDEO_TS.
struct DiscFile {
  std::string name;             // "VTS_01_1.VOB"
  std::string bytes;            // an information file or backup copy: its contents
  std::uint64_t zeroBytes = 0;  // a video object file: this many zero bytes (bytes stays empty)
  // A title file: the sectors, from its first, that start a VOBU of the title
  // set's VOBU address map and hold a navigation pack (NavigationPackSector)
  // over the zeros, as in real title video.
  std::vector<std::uint64_t> navigationPacks = {};
  std::uint64_t size() const { return bytes.empty() ? zeroBytes : bytes.size(); }
};
using DiscFiles = std::vector<DiscFile>;

// One sector that starts as a navigation pack does: the pack header, a system
// header and the presentation control packet (private stream 2, substream 0),
// zeros after them.
std::string NavigationPackSector();

// The files of the disc in disc order. Throws std::logic_error when a disc asks
// for an information file shorter than its own tables.
DiscFiles MakeDiscFiles(const DiscShape& disc);
// The file named `name`, or null.
DiscFile* FindDiscFile(DiscFiles& files, const std::string& name);
// Removes the file named `name`; false when there is none.
bool RemoveDiscFile(DiscFiles& files, const std::string& name);

// The files as (path, bytes) pairs under "VIDEO_TS/" for MakeStreamTree, so a
// test can add files of its own around them. Video object files become zero bytes in memory,
// with their navigation packs.
std::vector<std::pair<std::string, std::string>> StreamTreeFiles(const DiscFiles& files);
// A root folder ("root") holding VIDEO_TS with the files, all stream-backed.
NodeRef MakeDiscTree(const DiscFiles& files);
// Writes the files into `folder`/VIDEO_TS (created as needed; video object files
// sparse) and returns `folder`, the path to hand to BuildFromFolder.
std::filesystem::path WriteDiscFolder(const DiscFiles& files, const std::filesystem::path& folder);

// The number of files whose start the information files name: VIDEO_TS.VOB,
// VIDEO_TS.BUP and, per title set, its IFO, menu file, first title file and BUP,
// of those present in `names`.
int NamedStartCount(const std::vector<std::string>& names);
std::vector<std::string> Names(const DiscFiles& files);

}  // namespace testsupport
