// Disc images whose metadata costs a reader far more than their size, made to
// measure and test that verify stays bounded by the image (the program
// make_hostile_image writes them to files; the tests call these directly).
//
//   path-table chain   a good image whose two ISO 9660 path tables are replaced
//                      by `records` records, each the parent of the next
//                      ("/D/D/D/..."), written in new sectors after its end.
//                      40,000 records add 800 KB to an image of a sample disc.
//   fragmented IFO     a UDF image of a DVD-Video folder's VIDEO_TS files whose
//                      title set information file (and its backup, which shares
//                      its allocation) is cut into one-byte extents in front of a
//                      VOBU address map of millions of entries. The one-byte
//                      extents, described by a chain of allocation extent
//                      descriptors, give the file's first bytes one at a time from
//                      a table of 256 sectors (sector v begins with the byte v);
//                      the map repeats one block of sectors extent after extent,
//                      so that a map of 10.8 MB takes 256 KB of the image. The
//                      map's entries are the title's own VOBU starts, in a cycle,
//                      so each one names a navigation pack. The information file's
//                      sector fields and the video manager's title set starts are
//                      moved to match the longer file, so that the layout accepts
//                      the disc and every check of verify reads it.
//   shared chain       a UDF image of `files` files in /DATA whose file entries
//                      all continue in one chain of `chainLength` allocation
//                      extent descriptors, every descriptor naming the same
//                      sector: each file claims 252 extents per descriptor of the
//                      chain, so a chain of 1,000 gives 64 files 16 million
//                      extents from an image of 2.7 MB.
//
// Both are pure functions of their input bytes (no clock, no random numbers):
// the same input gives the same image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

using Bytes = std::vector<std::uint8_t>;

// The image with its path tables chained; throws std::runtime_error when it
// has no ISO 9660 primary volume descriptor at sector 16.
Bytes ChainPathTables(Bytes image, std::uint32_t records);

struct DvdFile {
  std::string name;  // "VTS_01_0.IFO"
  Bytes bytes;
};

struct FragmentedIfoOptions {
  std::uint32_t titleSet = 1;             // the title set whose information file is cut
  std::uint32_t oneByteExtents = 163840;  // the file's first bytes, one extent each
  std::uint32_t vobuEntries = 2700000;    // entries of the title VOBU address map
  std::uint32_t repeatedSectors = 128;    // the block of map sectors each extent repeats
  // The information file and its backup recorded whole, each in one extent
  // (no one-byte extents, no repeated block): a clean disc with a huge map.
  bool flat = false;
};

// The image of `files` (the VIDEO_TS folder of a DVD-Video disc) as described
// above; throws std::runtime_error when the files lack what it changes (the
// title set's information file with its VOBU address map, VIDEO_TS.IFO) or
// when the options ask for more than one file entry's chain can describe.
Bytes FragmentedIfoImage(const std::vector<DvdFile>& files, const FragmentedIfoOptions& options);

// The image of the shared chain; throws std::runtime_error for no files, or for
// a chain that is empty or longer than the image reader follows (1,024).
Bytes SharedChainImage(std::uint32_t files, std::uint32_t chainLength);

// The regular files of `folder`/VIDEO_TS, by name; throws std::runtime_error
// when the folder cannot be read.
std::vector<DvdFile> ReadVideoTs(const std::string& folder);

}  // namespace hostile
