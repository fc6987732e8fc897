// Menus of commands only, written without their menu file: dvdauthor names
// the menu video objects of a jump-pad disc, or of a menu that only runs
// commands, and writes no VIDEO_TS.VOB or VTS_nn_0.VOB. The library refuses
// such a folder by default and lays it out as a disc without the menu file
// under kLayoutAcceptMenuWithoutVideo, as long as the menu names no cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/LayoutOptions.h"
#include "quarn/burner/VideoDVDError.h"
#include "support/DvdFolder.h"
#include "support/IfoBuilder.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using layouttest::DvdRef;
using layouttest::FilesStartWhereNamed;
using layouttest::NewDvd;
using layouttest::VideoTsChildren;
using quarn::burner::kLayoutAcceptMenuWithoutVideo;
using quarn::burner::LayoutCheck;
using quarn::burner::MenuWithoutVideo;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t Get32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

std::vector<std::string> FileNames(const fs::path& videoTs) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(videoTs))
    names.push_back(entry.path().filename().string());
  return names;
}

std::vector<MenuWithoutVideo> MenusOf(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetMenusWithoutVideo(dvd, nullptr, 0, &count));
  std::vector<MenuWithoutVideo> menus(count);
  EXPECT_TRUE(quarn::burner::GetMenusWithoutVideo(dvd, menus.data(), count, &count));
  menus.resize(count);
  return menus;
}

std::uint32_t FindingCount(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr));
  return count;
}

// Byte offsets of a menu's tables in an information file (VIDEO_TS.IFO when
// `manager`, else VTS_nn_0.IFO): the first program chain of the first
// language unit, and the cell address table.
struct MenuTables {
  std::size_t firstUnitPointer;  // the language unit's search pointer
  std::size_t firstChain;        // the chain's first byte
  std::size_t cellTable;         // C_ADT's first byte
};

MenuTables FindMenuTables(const std::string& ifo, bool manager) {
  MenuTables tables{};
  const std::size_t unitTable = std::size_t{Get32(ifo, manager ? 0xC8 : 0xD0)} * 2048;
  tables.firstUnitPointer = unitTable + 8;
  const std::size_t unit = unitTable + Get32(ifo, tables.firstUnitPointer + 4);
  tables.firstChain = unit + Get32(ifo, unit + 8 + 4);
  tables.cellTable = std::size_t{Get32(ifo, 0xD8)} * 2048;
  return tables;
}

// The three discs dvdauthor writes with menus of commands only, and what the
// library answers by default.
struct Disc {
  const char* variant;
  std::uint32_t defaultCode;
  const char* defaultFile;
  std::vector<int> menus;  // the title sets (0: the video manager) whose menu is laid out without its file
  // The findings of the layout under the option: the jump pad disc's
  // first-play command jumps to a root menu that its title set does not have.
  std::uint32_t findings = 0;
};
const Disc kDiscs[] = {
    {"pal-jumppad", quarn::burner::VideoManagerMenuMismatch, "VIDEO_TS.VOB", {0, 1, 2}, 1},
    {"pal-vmgm-commands", quarn::burner::VideoManagerMenuMismatch, "VIDEO_TS.VOB", {0}},
    {"pal-vtsm-commands", quarn::burner::TitleSetMenuMismatch, "VTS_01_0.VOB", {1, 2}},
};
void PrintTo(const Disc& disc, std::ostream* out) { *out << disc.variant; }

class MenuWithoutVideoTest : public ::testing::TestWithParam<Disc> {
 protected:
  void SetUp() override {
    std::string why;
    folder_ = testsupport::SampleFolder(GetParam().variant, &why);
    if (folder_.empty()) GTEST_SKIP() << "real DVD-Video samples skipped: " << why;
  }
  fs::path folder_;
};

TEST_P(MenuWithoutVideoTest, RefusedByDefaultAndLaidOutWithoutTheMenuFileUnderTheOption) {
  const Disc& disc = GetParam();
  const std::string path = folder_.u8string();
  DvdRef dvd = NewDvd();
  std::uint32_t options = 99;
  ASSERT_TRUE(quarn::burner::GetLayoutOptions(dvd.get(), &options));
  EXPECT_EQ(options, 0u);

  // The default answer, which callers may rely on.
  EXPECT_FALSE(dvd->BuildFromFolder(path.c_str()));
  EXPECT_EQ(dvd->GetLastError(), disc.defaultCode);
  const quarn::burner::LayoutDiagnostic refused = layouttest::DiagnosticOf(dvd.get());
  EXPECT_EQ(refused.check, LayoutCheck::MenuNamedButMissing);
  EXPECT_STREQ(refused.file, disc.defaultFile);
  EXPECT_TRUE(MenusOf(dvd.get()).empty());

  ASSERT_TRUE(quarn::burner::SetLayoutOptions(dvd.get(), kLayoutAcceptMenuWithoutVideo));
  ASSERT_TRUE(quarn::burner::GetLayoutOptions(dvd.get(), &options));
  EXPECT_EQ(options, kLayoutAcceptMenuWithoutVideo);
  ASSERT_TRUE(dvd->BuildFromFolder(path.c_str())) << std::hex << dvd->GetLastError();
  // Every file where the information files name it: the backup copies end at
  // the last sector of their video manager or title set, the title sets start
  // where VIDEO_TS.IFO names them.
  EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), testsupport::NamedStartCount(FileNames(folder_ / "VIDEO_TS"))));
  EXPECT_EQ(FindingCount(dvd.get()), disc.findings);
  const std::string manager = ReadAll(folder_ / "VIDEO_TS" / "VIDEO_TS.IFO");
  const std::uint32_t managerSectors = Get32(manager, 0x0C) + 1;
  const auto ifoSectors = static_cast<std::uint32_t>(manager.size() / 2048);
  const std::vector<std::string> children = VideoTsChildren(dvd.get());
  ASSERT_GE(children.size(), 3u);
  EXPECT_EQ(children[0], "VIDEO_TS.IFO");
  EXPECT_EQ(children[1], "<filler " + std::to_string(managerSectors - 2 * ifoSectors) + ">");
  EXPECT_EQ(children[2], "VIDEO_TS.BUP");

  const std::vector<MenuWithoutVideo> menus = MenusOf(dvd.get());
  ASSERT_EQ(menus.size(), disc.menus.size());
  for (std::size_t i = 0; i < menus.size(); ++i) {
    const int number = disc.menus[i];
    SCOPED_TRACE("title set " + std::to_string(number));
    const std::string ifoName = number == 0 ? "VIDEO_TS.IFO" : "VTS_0" + std::to_string(number) + "_0.IFO";
    const std::string menuName = number == 0 ? "VIDEO_TS.VOB" : "VTS_0" + std::to_string(number) + "_0.VOB";
    EXPECT_EQ(menus[i].titleSet, number);
    EXPECT_EQ(menus[i].file, menuName);
    EXPECT_EQ(menus[i].namedBy, ifoName);
    EXPECT_EQ(menus[i].sector, Get32(ReadAll(folder_ / "VIDEO_TS" / ifoName), 0xC0));
    EXPECT_GT(menus[i].sector, 0);
    EXPECT_GE(menus[i].programChains, 1u);
  }

  // The option set back to 0 gives the default answer again.
  ASSERT_TRUE(quarn::burner::SetLayoutOptions(dvd.get(), 0));
  EXPECT_FALSE(dvd->BuildFromFolder(path.c_str()));
  EXPECT_EQ(dvd->GetLastError(), disc.defaultCode);
  EXPECT_TRUE(MenusOf(dvd.get()).empty());
}

INSTANTIATE_TEST_SUITE_P(Dvdauthor, MenuWithoutVideoTest, ::testing::ValuesIn(kDiscs));

// Edits of a jump-pad disc's information files (the IFO and its BUP alike):
// a menu that names a cell plays video the folder does not hold, and one whose
// tables cannot be read cannot be judged; both stay refused under the option.
TEST(MenuWithoutVideoEditTest, OnlyMenusThatNameNoCellAreAccepted) {
  std::string why;
  const fs::path original = testsupport::SampleFolder("pal-jumppad", &why);
  if (original.empty()) GTEST_SKIP() << "real DVD-Video samples skipped: " << why;

  struct Edit {
    const char* what;
    const char* ifo;  // the information file edited
    std::function<void(std::string&, const MenuTables&)> apply;
    std::uint32_t code;  // NoError: accepted
    const char* file;    // the menu file the refusal names
    int menus;           // accepted: the menus laid out without their file
  };
  const std::vector<Edit> edits = {
      {"the video manager's menu chain names a cell", "VIDEO_TS.IFO",
       [](std::string& b, const MenuTables& t) { b.at(t.firstChain + 3) = 1; }, quarn::burner::VideoManagerMenuMismatch,
       "VIDEO_TS.VOB", 0},
      {"the video manager's cell address table holds a cell", "VIDEO_TS.IFO",
       [](std::string& b, const MenuTables& t) { testsupport::PutBE32(b, t.cellTable + 4, 8 + 12 - 1); },
       quarn::burner::VideoManagerMenuMismatch, "VIDEO_TS.VOB", 0},
      {"the video manager's language unit lies past the file", "VIDEO_TS.IFO",
       [](std::string& b, const MenuTables& t) { testsupport::PutBE32(b, t.firstUnitPointer + 4, 0x00FFFFF0); },
       quarn::burner::VideoManagerMenuMismatch, "VIDEO_TS.VOB", 0},
      {"title set 2's menu chain names a cell", "VTS_02_0.IFO",
       [](std::string& b, const MenuTables& t) { b.at(t.firstChain + 3) = 2; }, quarn::burner::TitleSetMenuMismatch,
       "VTS_02_0.VOB", 0},
      {"title set 1's cell address table holds a cell", "VTS_01_0.IFO",
       [](std::string& b, const MenuTables& t) { testsupport::PutBE32(b, t.cellTable + 4, 8 + 12 - 1); },
       quarn::burner::TitleSetMenuMismatch, "VTS_01_0.VOB", 0},
      // A menu without program chains plays nothing either.
      {"the video manager names no menu program chains", "VIDEO_TS.IFO",
       [](std::string& b, const MenuTables&) { testsupport::PutBE32(b, 0xC8, 0); }, quarn::burner::NoError, "", 3},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    testsupport::TempDir dir;
    const fs::path videoTs = dir / "dvd" / "VIDEO_TS";
    fs::create_directories(videoTs);
    fs::copy(original / "VIDEO_TS", videoTs, fs::copy_options::recursive);
    const bool manager = std::string(edit.ifo) == "VIDEO_TS.IFO";
    std::string bytes = ReadAll(videoTs / edit.ifo);
    edit.apply(bytes, FindMenuTables(bytes, manager));
    std::string backup = edit.ifo;
    backup.replace(backup.size() - 3, 3, "BUP");
    WriteAll(videoTs / edit.ifo, bytes);
    WriteAll(videoTs / backup, bytes);

    DvdRef dvd = NewDvd();
    ASSERT_TRUE(quarn::burner::SetLayoutOptions(dvd.get(), kLayoutAcceptMenuWithoutVideo));
    const bool built = dvd->BuildFromFolder((dir / "dvd").u8string().c_str());
    EXPECT_EQ(dvd->GetLastError(), edit.code);
    if (edit.code != quarn::burner::NoError) {
      EXPECT_FALSE(built);
      const quarn::burner::LayoutDiagnostic refused = layouttest::DiagnosticOf(dvd.get());
      EXPECT_EQ(refused.check, LayoutCheck::MenuNamedButMissing);
      EXPECT_STREQ(refused.file, edit.file);
      EXPECT_TRUE(MenusOf(dvd.get()).empty());
    } else {
      EXPECT_TRUE(built);
      const std::vector<MenuWithoutVideo> menus = MenusOf(dvd.get());
      ASSERT_EQ(menus.size(), static_cast<std::size_t>(edit.menus));
      EXPECT_EQ(menus[0].programChains, 0u);
    }
  }
}

TEST(LayoutOptionsTest, UnknownBitsAndForeignObjectsAreRefused) {
  DvdRef dvd = NewDvd();
  EXPECT_FALSE(quarn::burner::SetLayoutOptions(dvd.get(), 0x2));
  EXPECT_FALSE(quarn::burner::SetLayoutOptions(dvd.get(), kLayoutAcceptMenuWithoutVideo | 0x80000000u));
  std::uint32_t options = 7;
  ASSERT_TRUE(quarn::burner::GetLayoutOptions(dvd.get(), &options));
  EXPECT_EQ(options, 0u);
  EXPECT_FALSE(quarn::burner::SetLayoutOptions(nullptr, kLayoutAcceptMenuWithoutVideo));
  EXPECT_FALSE(quarn::burner::GetLayoutOptions(nullptr, &options));
  EXPECT_FALSE(quarn::burner::GetLayoutOptions(dvd.get(), nullptr));
  std::uint32_t count = 5;
  EXPECT_FALSE(quarn::burner::GetMenusWithoutVideo(nullptr, nullptr, 0, &count));
  EXPECT_FALSE(quarn::burner::GetMenusWithoutVideo(dvd.get(), nullptr, 0, nullptr));
  EXPECT_EQ(count, 5u);
  ASSERT_TRUE(quarn::burner::GetMenusWithoutVideo(dvd.get(), nullptr, 0, &count));
  EXPECT_EQ(count, 0u);
}

}  // namespace
