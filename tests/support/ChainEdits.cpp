/*
 * Patches a few bytes of an information file and writes the result to both the .IFO and the .BUP.
 * Each public function passes EditInformation a lambda, which gets the whole .IFO as a string and
 * changes it in place. The lambdas reach their target by following big-endian sector pointers and
 * table offsets with Get, then store with Put. Only the .IFO is read, so earlier differences in
 * the .BUP are lost.
 */
#include "support/ChainEdits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "quarn/burner/Sector.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

constexpr std::size_t kSector = quarn::burner::kSectorSize;

// Reads big-endian: the bytes 01 2C at width 2 give 300. The width may be 4 at most, or the high
// bytes shift out; at() throws when a pointer leads past the end.
std::uint32_t Get(const std::string& bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

// Keeps only the low `width` bytes of the value, so a number too big for its field is cut without
// an error.
void Put(std::string& bytes, std::size_t offset, std::size_t width, std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<char>(value >> (8 * (width - 1 - i)));
}

std::string StemOf(int titleSet) {
  if (titleSet == 0) return "VIDEO_TS";
  char stem[16];
  std::snprintf(stem, sizeof stem, "VTS_%02d_0", titleSet);
  return stem;
}

// Applies `edit` to the information file of title set `titleSet` (0: the
// video manager) and writes the result to it and its backup copy.
template <class Edit>
void EditInformation(const fs::path& folder, int titleSet, Edit edit) {
  const fs::path base = folder / "VIDEO_TS" / StemOf(titleSet);
  std::string bytes;
  {
    std::ifstream in(base.string() + ".IFO", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
  }
  // A missing or empty .IFO ends the edit here, before either file is opened for writing and
  // truncated.
  ASSERT_GT(bytes.size(), 0u) << base;
  edit(bytes);
  for (const char* extension : {".IFO", ".BUP"}) {
    std::ofstream out(base.string() + extension, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << base << extension;
  }
}

// The first byte of program chain `chain` of the chain table at byte `table`.
std::size_t ChainAt(const std::string& bytes, std::size_t table, int chain) {
  // Entries of 8 bytes follow an 8-byte header, and the last 4 bytes of each hold the chain's
  // offset from the table start. For chain 2 that offset is read at table + 20.
  return table + Get(bytes, table + 8 + 8 * static_cast<std::size_t>(chain - 1) + 4, 4);
}

// The first byte of program chain `chain` of `domain` in `bytes`, the
// information file of title set `titleSet`.
std::size_t ChainOf(const std::string& bytes, int titleSet, ChainDomain domain, int chain) {
  if (domain == ChainDomain::Titles) return ChainAt(bytes, Get(bytes, 0xCC, 4) * kSector, chain);
  // The menu program chain tables: VMGM_PGCI_UT at 0xC8, VTSM_PGCI_UT at 0xD0.
  const std::size_t menus = Get(bytes, titleSet == 0 ? 0xC8 : 0xD0, 4) * kSector;
  // Takes the first language unit's offset, relative to the menu table; the unit is itself a chain
  // table, so ChainAt can finish the walk.
  return ChainAt(bytes, menus + Get(bytes, menus + 8 + 4, 4), chain);
}

}  // namespace

// The title set must be 1 or higher, because in the video manager 0xC8 points to the menu chains
// instead.
void SetChapter(const fs::path& folder, int titleSet, int title, int chapter, int chain, int program) {
  EditInformation(folder, titleSet, [&](std::string& bytes) {
    const std::size_t table = Get(bytes, 0xC8, 4) * kSector;
    const std::size_t entry =
        table + Get(bytes, table + 8 + 4 * static_cast<std::size_t>(title - 1), 4) + 4 * std::size_t(chapter - 1);
    Put(bytes, entry, 2, static_cast<std::uint32_t>(chain));
    Put(bytes, entry + 2, 2, static_cast<std::uint32_t>(program));
  });
}

void SetProgramEntryCell(const fs::path& folder, int titleSet, ChainDomain domain, int chain, int program, int cell) {
  EditInformation(folder, titleSet, [&](std::string& bytes) {
    const std::size_t pgc = ChainOf(bytes, titleSet, domain, chain);
    const std::size_t map = Get(bytes, pgc + 0xE6, 2);
    // Leaves the lambda only: EditInformation still rewrites both files, with the bytes unchanged.
    ASSERT_NE(map, 0u) << "the chain has no program map";
    Put(bytes, pgc + map + static_cast<std::size_t>(program - 1), 1, static_cast<std::uint32_t>(cell));
  });
}

void SetChainHeaderBytes(const fs::path& folder, int titleSet, ChainDomain domain, int chain, std::size_t offset,
                         const std::string& replacement) {
  EditInformation(folder, titleSet, [&](std::string& bytes) {
    // Removes as many bytes as it inserts, so the offsets of all later tables stay valid as long
    // as the replacement ends within the file.
    bytes.replace(ChainOf(bytes, titleSet, domain, chain) + offset, replacement.size(), replacement);
  });
}

void SetTitleSearchEntry(const fs::path& folder, int title, int titleNumber, int chapters) {
  EditInformation(folder, 0, [&](std::string& bytes) {
    // Entries of 12 bytes follow an 8-byte header, so title 2 starts 20 bytes into the table.
    const std::size_t entry = Get(bytes, 0xC4, 4) * kSector + 8 + 12 * static_cast<std::size_t>(title - 1);
    if (chapters >= 0) Put(bytes, entry + 2, 2, static_cast<std::uint32_t>(chapters));
    if (titleNumber >= 0) Put(bytes, entry + 7, 1, static_cast<std::uint32_t>(titleNumber));
  });
}

}  // namespace testsupport
