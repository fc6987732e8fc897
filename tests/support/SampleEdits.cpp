/*
 * Damages a copied DVD-Video folder in place, one edit per call, so CopySample has to come first.
 * Edits of the title table go through EditManager, which loads VIDEO_TS.IFO whole, changes it in
 * memory and writes the same bytes to the IFO and the BUP. The other edits act directly on a
 * single named file or on the title VOBs of one set. Failed gtest assertions end only the function
 * they stand in, so a caller carries on.
 */
#include "support/SampleEdits.h"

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

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Big-endian; at() throws std::out_of_range on a short file instead of reading past its end.
std::uint32_t Get32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>(value >> (24 - 8 * i));
}

std::string TitleSetFile(int n, int part) {
  char name[32];
  std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", n, part);
  return name;
}

// Byte offset of title `title`'s 12-byte entry in the title search table.
std::size_t TitleEntry(const std::string& manager, int title) {
  // The field at 0xC4 counts sectors, and an 8-byte header precedes the entries. With the table at
  // sector 1 and 2048-byte sectors, title 3 is at 2048 + 8 + 24 = 2080.
  return std::size_t{Get32(manager, 0xC4)} * kSector + 8 + 12 * static_cast<std::size_t>(title - 1);
}

// Applies `edit` to VIDEO_TS.IFO and writes the result to both it and VIDEO_TS.BUP.
template <class Edit>
void EditManager(const fs::path& folder, Edit edit) {
  std::string manager = Read(folder / "VIDEO_TS" / "VIDEO_TS.IFO");
  // Read gives an empty string for a missing file, so this stops before either file is written.
  ASSERT_GT(manager.size(), 0u);
  edit(manager);
  Write(folder / "VIDEO_TS" / "VIDEO_TS.IFO", manager);
  Write(folder / "VIDEO_TS" / "VIDEO_TS.BUP", manager);
}

}  // namespace

void CopySample(const fs::path& original, const fs::path& copy) {
  fs::create_directories(copy);
  fs::copy(original, copy, fs::copy_options::recursive);
}

void SwapTitleSetStarts(const fs::path& folder) {
  EditManager(folder, [](std::string& manager) {
    const std::uint32_t titles = (static_cast<unsigned char>(manager.at(Get32(manager, 0xC4) * kSector)) << 8) |
                                 static_cast<unsigned char>(manager.at(Get32(manager, 0xC4) * kSector + 1));
    int first = 0, second = 0;
    for (int t = 1; t <= static_cast<int>(titles); ++t) {
      const int set = static_cast<unsigned char>(manager.at(TitleEntry(manager, t) + 6));
      if (set == 1 && first == 0) first = t;
      if (set == 2 && second == 0) second = t;
    }
    // Comes before the first Put32, so a failure here leaves the manager's bytes unchanged.
    ASSERT_TRUE(first != 0 && second != 0) << "the sample has no two title sets";
    const std::uint32_t a = Get32(manager, TitleEntry(manager, first) + 8);
    const std::uint32_t b = Get32(manager, TitleEntry(manager, second) + 8);
    for (int t = 1; t <= static_cast<int>(titles); ++t) {
      const std::uint32_t start = Get32(manager, TitleEntry(manager, t) + 8);
      // Every title sharing either start moves, which keeps titles of one set together: with a =
      // 100 and b = 500, starts 100, 100, 500, 900 become 500, 500, 100, 900.
      Put32(manager, TitleEntry(manager, t) + 8, start == a ? b : start == b ? a : start);
    }
  });
}

void SetTitleSetNumber(const fs::path& folder, int title, int number) {
  EditManager(folder,
              [&](std::string& manager) { manager.at(TitleEntry(manager, title) + 6) = static_cast<char>(number); });
}

void DropMiddleTitleFile(const fs::path& folder, int titleSet) {
  const fs::path videoTs = folder / "VIDEO_TS";
  const std::string video = Read(videoTs / TitleSetFile(titleSet, 1));
  const std::size_t sectors = video.size() / kSector;
  ASSERT_GE(sectors, 3u);
  // Rounded down to whole sectors: of 10 sectors, part 1 keeps the first 3, the next 3 are
  // dropped, and part 3 takes the last 4.
  const std::size_t third = sectors / 3 * kSector;
  Write(videoTs / TitleSetFile(titleSet, 1), video.substr(0, third));
  Write(videoTs / TitleSetFile(titleSet, 3), video.substr(2 * third));
}

void ResizeVideoTsFile(const fs::path& folder, const std::string& name, std::uintmax_t bytes) {
  fs::resize_file(folder / "VIDEO_TS" / name, bytes);
}

void OverwriteVideoTsBytes(const fs::path& folder, const std::string& name, std::uintmax_t offset,
                           const std::string& bytes) {
  // Opening for both in and out keeps the bytes around the patch and fails if the file does not
  // exist.
  std::fstream file(folder / "VIDEO_TS" / name, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(file.is_open()) << name;
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << name;
}

}  // namespace testsupport
