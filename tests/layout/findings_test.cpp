// Findings of a successful build: discs the layout accepts but a player may
// not play, made from a real folder broken one way each.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "layout/LayoutTesting.h"
#include "support/ImageCheck.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using layouttest::DvdRef;
using layouttest::NewDvd;
using quarn::burner::FindingKind;
using quarn::burner::LayoutFinding;

std::vector<LayoutFinding> FindingsOf(quarn::burner::IVideoDVD* dvd, std::uint32_t* compared = nullptr) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, compared));
  std::vector<LayoutFinding> findings(count);
  quarn::burner::GetLayoutFindings(dvd, findings.data(), count, &count, nullptr);
  return findings;
}

// The fields that a finding of each kind sets, as one line to compare.
std::string Describe(const LayoutFinding& f) {
  return std::to_string(static_cast<int>(f.kind)) + " set " + std::to_string(f.titleSet) + " item " +
         std::to_string(f.item) + " " + f.file + " by " + f.namedBy + ": " + std::to_string(f.actual) + " vs " +
         std::to_string(f.expected) + (f.cause[0] != '\0' ? std::string(" for ") + f.cause : std::string());
}

class FindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    sample_ = testsupport::SampleFolder("pal-menu", &why);
    if (sample_.empty()) GTEST_SKIP() << "real DVD-Video samples skipped: " << why;
  }
  // A copy of the sample with `edit` applied, built.
  DvdRef BuildEdited(const std::function<void(const fs::path&)>& edit) {
    const fs::path copy = temp_ / ("disc" + std::to_string(copies_++));
    testsupport::CopySample(sample_, copy);
    edit(copy);
    DvdRef dvd = NewDvd();
    dvd->BuildFromFolder(copy.u8string().c_str());
    return dvd;
  }
  fs::path sample_;
  testsupport::TempDir temp_;
  int copies_ = 0;
};

TEST_F(FindingsTest, DiscsThatAPlayerCannotPlayAreFound) {
  // The sample: title set 1 (titles 1 and 2) starts at sector 60, title set 2
  // (title 3) at 589.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {"the sample as it is", [](const fs::path&) {}, {}},
      {"two title sets' starts swapped in the title search table",
       [](const fs::path& d) { testsupport::SwapTitleSetStarts(d); },
       {"3 set 1 item 1 VTS_01_0.IFO by VIDEO_TS.IFO: 589 vs 60",
        "3 set 1 item 2 VTS_01_0.IFO by VIDEO_TS.IFO: 589 vs 60",
        "3 set 2 item 3 VTS_02_0.IFO by VIDEO_TS.IFO: 60 vs 589"}},
      {"a title of title set 99",
       [](const fs::path& d) { testsupport::SetTitleSetNumber(d, 1, 99); },
       {"2 set -1 item 1 VIDEO_TS.IFO by VIDEO_TS.IFO: 99 vs 2"}},
      {"a middle title file deleted",
       [](const fs::path& d) { testsupport::DropMiddleTitleFile(d, 1); },
       // The title files keep 154 + 155 of their 463 sectors; the fourth cell
       // and the eighth VOBU are the first past them, and the fifth to the
       // seventh VOBU, still inside them, now name sectors of the third file's
       // video where no VOBU starts; the last cell (chain 2, cell 3) ends past
       // the video's last sector.
       {"4 set 1 item 4 VTS_01_0.IFO by VTS_01_0.IFO: 333 vs 309",
        "5 set 1 item 8 VTS_01_0.IFO by VTS_01_0.IFO: 334 vs 309",
        "15 set 1 item 515 VTS_01_1.VOB by VTS_01_0.IFO: 462 vs 308 for last sector",
        "11 set 1 item 5 VTS_01_0.IFO by VTS_01_0.IFO: 179 vs -1",
        "11 set 1 item 6 VTS_01_0.IFO by VTS_01_0.IFO: 227 vs -1",
        "11 set 1 item 7 VTS_01_0.IFO by VTS_01_0.IFO: 276 vs -1"}},
      {"a folder where a middle title file belongs",
       [](const fs::path& d) {
         testsupport::DropMiddleTitleFile(d, 1);
         fs::create_directory(d / "VIDEO_TS" / "VTS_01_2.VOB");
       },
       {"7 set 1 item 0 VTS_01_2.VOB by : 1 vs 0", "4 set 1 item 4 VTS_01_0.IFO by VTS_01_0.IFO: 333 vs 309",
        "5 set 1 item 8 VTS_01_0.IFO by VTS_01_0.IFO: 334 vs 309",
        "15 set 1 item 515 VTS_01_1.VOB by VTS_01_0.IFO: 462 vs 308 for last sector",
        "11 set 1 item 5 VTS_01_0.IFO by VTS_01_0.IFO: 179 vs -1",
        "11 set 1 item 6 VTS_01_0.IFO by VTS_01_0.IFO: 227 vs -1",
        "11 set 1 item 7 VTS_01_0.IFO by VTS_01_0.IFO: 276 vs -1"}},
      {"a backup copy with one byte changed",
       [](const fs::path& d) { testsupport::OverwriteVideoTsBytes(d, "VTS_01_0.BUP", 1000, "\x55"); },
       {"9 set 1 item 1001 VTS_01_0.BUP by VTS_01_0.IFO: 18432 vs 18432"}},
      {"the first title VOBU without its navigation pack",
       [](const fs::path& d) { testsupport::OverwriteVideoTsBytes(d, "VTS_01_1.VOB", 0, std::string(4, '\0')); },
       {"11 set 1 item 1 VTS_01_0.IFO by VTS_01_0.IFO: 0 vs -1"}},
      {"the video manager's and a title set's menus without their first navigation pack",
       [](const fs::path& d) {
         testsupport::OverwriteVideoTsBytes(d, "VIDEO_TS.VOB", 0, std::string(4, '\0'));
         testsupport::OverwriteVideoTsBytes(d, "VTS_02_0.VOB", 0, std::string(4, '\0'));
       },
       {"11 set 0 item 1 VIDEO_TS.IFO by VIDEO_TS.IFO: 0 vs -1 for VIDEO_TS.VOB",
        "11 set 2 item 1 VTS_02_0.IFO by VTS_02_0.IFO: 0 vs -1 for VTS_02_0.VOB"}},
      {"every VOBU of a title without its navigation pack: three told, the rest counted",
       [](const fs::path& d) {
         const std::uintmax_t bytes = fs::file_size(d / "VIDEO_TS" / "VTS_01_1.VOB");
         testsupport::OverwriteVideoTsBytes(d, "VTS_01_1.VOB", 0, std::string(static_cast<std::size_t>(bytes), '\0'));
       },
       {"11 set 1 item 1 VTS_01_0.IFO by VTS_01_0.IFO: 0 vs -1",
        "11 set 1 item 2 VTS_01_0.IFO by VTS_01_0.IFO: 34 vs -1",
        "11 set 1 item 3 VTS_01_0.IFO by VTS_01_0.IFO: 81 vs -1",
        "11 set 1 item 0 VTS_01_0.IFO by VTS_01_0.IFO: 9 vs -1"}},
      {"a stray information file of title set 5",
       [](const fs::path& d) { fs::copy_file(d / "VIDEO_TS" / "VTS_01_0.IFO", d / "VIDEO_TS" / "VTS_05_0.IFO"); },
       {"12 set 5 item 0 VTS_05_0.IFO by VIDEO_TS.IFO: 5 vs 2"}},
      {"an emptied title set menu",
       [](const fs::path& d) { testsupport::ResizeVideoTsFile(d, "VTS_01_0.VOB", 0); },
       {"6 set 1 item 0 VTS_01_0.VOB by VTS_01_0.IFO: 0 vs 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DvdRef dvd = BuildEdited(c.edit);
    ASSERT_EQ(dvd->GetLastError(), quarn::burner::NoError) << "the layout must still accept the disc";
    std::vector<std::string> found;
    for (const LayoutFinding& f : FindingsOf(dvd.get())) found.push_back(Describe(f));
    EXPECT_EQ(found, c.findings);
  }
}

// Names that disc readers can take for DVD-Video files: they match names
// without regard to case, and ISO 9660 cuts long names to 8 + 3 characters.
TEST_F(FindingsTest, NamesReadersCanTakeForDvdVideoFilesAreFound) {
  std::vector<std::string> expected = {"8 set -1 item 0 VTS_01_10.VOB by : 0 vs 0 for VTS_01_1.VOB"};
  DvdRef dvd = BuildEdited([&](const fs::path& d) {
    std::ofstream(d / "VIDEO_TS" / "VTS_01_10.VOB", std::ios::binary) << std::string(2048, '\0');
#if !VIDEODVD_TARGET_WINDOWS
    // Windows' file systems hold no two names that differ only in case.
    fs::copy_file(d / "VIDEO_TS" / "VTS_01_1.VOB", d / "VIDEO_TS" / "vts_01_1.vob");
    std::ofstream(d / "VIDEO_TS" / "vts_01_2.vob", std::ios::binary) << std::string(2048, '\0');
    expected.push_back("8 set -1 item 0 vts_01_1.vob by : 0 vs 0 for VTS_01_1.VOB");
    expected.push_back("8 set -1 item 0 vts_01_2.vob by : 0 vs 0 for VTS_01_2.VOB");
#endif
  });
  ASSERT_EQ(dvd->GetLastError(), quarn::burner::NoError);
  std::vector<std::string> found;
  for (const LayoutFinding& f : FindingsOf(dvd.get())) found.push_back(Describe(f));
  EXPECT_EQ(found, expected);
}

// A stray file that sorts before VIDEO_TS.IFO does not move the origin of the
// sector numbers: they count from VIDEO_TS.IFO, as the information files do.
TEST_F(FindingsTest, StartsCountFromTheManagerInformationFile) {
  DvdRef dvd = BuildEdited([](const fs::path& d) {
    std::ofstream(d / "VIDEO_TS" / "AUDIO_TS.IFO", std::ios::binary) << std::string(4096, '\0');
  });
  ASSERT_EQ(dvd->GetLastError(), quarn::burner::NoError);
  const std::vector<std::string> children = layouttest::VideoTsChildren(dvd.get());
  ASSERT_FALSE(children.empty());
  EXPECT_EQ(children.front(), "AUDIO_TS.IFO");
  std::uint32_t compared = 0;
  EXPECT_TRUE(FindingsOf(dvd.get(), &compared).empty());
  EXPECT_EQ(compared, 10u);
  EXPECT_TRUE(layouttest::FilesStartWhereNamed(dvd.get(), 10));
}

// A file of 2^32 sectors or more would wrap the layout's sector numbers; it is
// the size error of its title set, not a file of a few hundred sectors.
TEST_F(FindingsTest, AFileTooLargeForSectorNumbersIsASizeError) {
  for (const std::uintmax_t bytes : {std::uintmax_t{1} << 43, (std::uintmax_t{1} << 42) + 2048}) {
    SCOPED_TRACE(bytes);
    bool sparse = true;
    DvdRef dvd = BuildEdited([&](const fs::path& d) {
      std::error_code error;
      fs::resize_file(d / "VIDEO_TS" / "VTS_02_1.VOB", bytes, error);
      sparse = !error;
    });
    if (!sparse) GTEST_SKIP() << "this file system holds no sparse file of " << bytes << " bytes";
    EXPECT_EQ(dvd->GetLastError(), quarn::burner::TitleSetSizeError);
    const quarn::burner::LayoutDiagnostic d = layouttest::DiagnosticOf(dvd.get());
    EXPECT_EQ(d.check, quarn::burner::LayoutCheck::FileTooLarge);
    EXPECT_STREQ(d.file, "VTS_02_1.VOB");
    EXPECT_EQ(d.titleSet, 2);
    EXPECT_EQ(d.actual, static_cast<std::int64_t>(bytes));
    EXPECT_EQ(d.expected, (std::int64_t{1} << 42) - 1);
  }
}

}  // namespace

// Where the information files name each file and each VOBU, for a reader of a
// written image: on the sample every named start is where the result tree puts
// the file (counted from VIDEO_TS.IFO), and every VOBU address lands on a
// navigation pack of the file that holds it. A failed build names nothing.
TEST_F(FindingsTest, NamedStartsAndVobuAddressesAreWhereTheSampleHasThem) {
  DvdRef dvd = BuildEdited([](const fs::path&) {});
  ASSERT_EQ(dvd->GetLastError(), quarn::burner::NoError);

  // The files of VIDEO_TS as the result tree lays them out.
  struct Placed {
    std::string name;
    std::string source;
    std::int64_t start;
    std::int64_t sectors;
  };
  std::vector<Placed> placed;
  {
    quarn::burner::IDataFile* root = nullptr;
    ASSERT_TRUE(dvd->GetResultTree(&root));
    quarn::Ref<quarn::burner::IDataFile> tree = quarn::Ref<quarn::burner::IDataFile>::Adopt(root);
    quarn::Ref<quarn::burner::IDataFile> folder =
        quarn::Ref<quarn::burner::IDataFile>::Adopt(tree->FindByPath("/VIDEO_TS", 0));
    ASSERT_TRUE(folder);
    std::int64_t at = 0;
    for (std::int32_t i = 0; i < folder->GetChildren()->Count(); ++i) {
      quarn::Ref<quarn::burner::IDataFile> child =
          quarn::Ref<quarn::burner::IDataFile>::Adopt(folder->GetChildren()->GetAt(i));
      const std::int64_t sectors = (child->GetSize() + 2047) / 2048;
      if (child->GetSourceKind() != quarn::burner::kSourceKindFiller)
        placed.push_back({child->GetName(), child->GetSourcePath(), at, sectors});
      at += sectors;
    }
  }
  const auto find = [&](const std::string& name) -> const Placed* {
    for (const Placed& p : placed)
      if (p.name == name) return &p;
    return nullptr;
  };

  std::uint32_t count = 0;
  ASSERT_TRUE(quarn::burner::GetNamedFileStarts(dvd.get(), nullptr, 0, &count));
  std::vector<quarn::burner::NamedFileStart> starts(count);
  ASSERT_TRUE(quarn::burner::GetNamedFileStarts(dvd.get(), starts.data(), count, &count));
  // VIDEO_TS.VOB and .BUP, and per title set its IFO, menu, first title file and BUP.
  ASSERT_EQ(count, 10u);
  for (const quarn::burner::NamedFileStart& named : starts) {
    SCOPED_TRACE(named.file);
    const Placed* file = find(named.file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(named.sector, file->start);
    EXPECT_EQ(named.titleSet, std::string(named.file).rfind("VIDEO_TS", 0) == 0 ? 0 : std::stoi(named.file + 4));
  }

  ASSERT_TRUE(quarn::burner::GetVideoUnitStarts(dvd.get(), nullptr, 0, &count));
  std::vector<quarn::burner::VideoUnitStart> units(count);
  ASSERT_TRUE(quarn::burner::GetVideoUnitStarts(dvd.get(), units.data(), count, &count));
  ASSERT_GT(count, 10u);
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::set<std::pair<int, int>> maps;
  for (const quarn::burner::VideoUnitStart& unit : units) {
    SCOPED_TRACE("title set " + std::to_string(unit.titleSet) + " menu " + std::to_string(unit.menu) + " entry " +
                 std::to_string(unit.entry));
    maps.insert({unit.titleSet, unit.menu});
    const Placed* holder = nullptr;
    for (const Placed& p : placed)
      if (unit.sector >= p.start && unit.sector < p.start + p.sectors) holder = &p;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->name.substr(holder->name.size() - 4), ".VOB");
    EXPECT_EQ(holder->name == "VIDEO_TS.VOB" || holder->name.substr(7) == "0.VOB", unit.menu == 1) << holder->name;
    std::vector<std::uint8_t>& bytes = files[holder->name];
    if (bytes.empty()) bytes = testsupport::ReadWholeFile(fs::u8path(holder->source));
    EXPECT_TRUE(testsupport::IsNavigationPack(bytes, static_cast<std::uint64_t>(unit.sector - holder->start)));
  }
  // The manager's menu, and each title set's menu and titles.
  EXPECT_EQ(maps, (std::set<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));

  DvdRef broken = BuildEdited([](const fs::path& d) { fs::remove(d / "VIDEO_TS" / "VTS_01_0.BUP"); });
  ASSERT_NE(broken->GetLastError(), quarn::burner::NoError);
  ASSERT_TRUE(quarn::burner::GetNamedFileStarts(broken.get(), nullptr, 0, &count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(quarn::burner::GetVideoUnitStarts(broken.get(), nullptr, 0, &count));
  EXPECT_EQ(count, 0u);
}
