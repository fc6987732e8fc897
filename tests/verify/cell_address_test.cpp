// Cells and navigation packs against the VOBU address maps, on copies of a
// real folder (ffmpeg and dvdauthor) edited a few bytes each: the findings of
// the folder's layout and those of the verification of its image agree, and
// the unedited folders and their images, by the library and by genisoimage,
// give none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datadisc/reader/DiscImage.h"
#include "datadisc/reader/ImageSource.h"
#include "quarn/burner/DiscRules.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/LayoutOptions.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/PlayerCheck.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "verify/LibraryImage.h"

namespace {

namespace fs = std::filesystem;
using quarn::Ref;
using testsupport::Be16;
using testsupport::Be32;
using testsupport::PutBe32;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSector = 2048;

bool IsNewCheck(const std::string& check) { return check == "cell-address" || check == "navigation-pack-data"; }

// Applies `edit` to the information file of title set `titleSet` and writes
// the result to it and to its backup copy alike.
void EditInformation(const fs::path& folder, int titleSet, const std::function<void(Bytes&)>& edit) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "VTS_%02d_0", titleSet);
  const fs::path ifo = folder / "VIDEO_TS" / (std::string(stem) + ".IFO");
  Bytes bytes = testsupport::ReadWholeFile(ifo);
  ASSERT_GT(bytes.size(), 0u);
  edit(bytes);
  testsupport::WriteWholeFile(ifo, bytes);
  testsupport::WriteWholeFile(folder / "VIDEO_TS" / (std::string(stem) + ".BUP"), bytes);
}

// The byte offsets of the cell playback entries of every chain of the program
// chain table at byte `table` (chains in search pointer order, cells in order).
std::vector<std::vector<std::size_t>> ChainCells(const Bytes& ifo, std::size_t table) {
  std::vector<std::vector<std::size_t>> chains;
  const std::uint16_t count = Be16(ifo, table);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t chain = table + Be32(ifo, table + 8 + 8 * i + 4);
    const std::size_t cells = chain + Be16(ifo, chain + 0xE8);
    std::vector<std::size_t> entries;
    for (std::size_t c = 0; c < ifo.at(chain + 3); ++c) entries.push_back(cells + 24 * c);
    chains.push_back(entries);
  }
  return chains;
}

std::vector<std::vector<std::size_t>> TitleCells(const Bytes& ifo) {
  return ChainCells(ifo, std::size_t{Be32(ifo, 0xCC)} * kSector);
}

// The first language unit's chains of the title set's menu.
std::vector<std::vector<std::size_t>> MenuCells(const Bytes& ifo) {
  const std::size_t table = std::size_t{Be32(ifo, 0xD0)} * kSector;
  return ChainCells(ifo, table + Be32(ifo, table + 8 + 4));
}

// Field offsets of a cell playback entry and of a navigation pack as
// dvdauthor writes it (no pack stuffing: PCI data from 0x2D, DSI data from 0x407).
constexpr std::size_t kFirstVobuStart = 8;
constexpr std::size_t kLastVobuStart = 16;
constexpr std::size_t kLastSector = 20;
constexpr std::size_t kPciBlock = 0x2D;
constexpr std::size_t kDsiUnitEnd = 0x40F;
constexpr std::size_t kDsiCellId = 0x422;
constexpr std::size_t kDsiNext = 0x541;

// Adds `delta` to the 32-bit field at `offset` of the sector `sector` of `name` in VIDEO_TS.
void AddToVideo(const fs::path& folder, const std::string& name, std::size_t sector, std::size_t offset,
                std::int64_t delta) {
  const fs::path path = folder / "VIDEO_TS" / name;
  Bytes bytes = testsupport::ReadWholeFile(path);
  const std::size_t at = sector * kSector;
  ASSERT_TRUE(testsupport::IsNavigationPack(bytes, sector)) << name << " sector " << sector;
  if (offset == kDsiCellId) {
    bytes.at(at + offset) = static_cast<std::uint8_t>(bytes.at(at + offset) + delta);
  } else {
    PutBe32(&bytes, at + offset, static_cast<std::uint32_t>(Be32(bytes, at + offset) + delta));
  }
  testsupport::WriteWholeFile(path, bytes);
}

// A video-disc object that reads a folder as check does: a menu of commands
// only plays without its menu file.
Ref<quarn::burner::IVideoDVD> NewDvd() {
  Ref<quarn::burner::IVideoDVD> dvd = Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
  quarn::burner::SetLayoutOptions(dvd.get(), quarn::burner::kLayoutAcceptMenuWithoutVideo);
  return dvd;
}

// Every title cell of both title sets starts 7 sectors into its first VOBU
// (the VOBU map unchanged).
void StartEveryTitleCellIntoItsVobu(const fs::path& folder) {
  for (int set : {1, 2})
    EditInformation(folder, set, [](Bytes& ifo) {
      for (const auto& chain : TitleCells(ifo))
        for (const std::size_t cell : chain)
          PutBe32(&ifo, cell + kFirstVobuStart, Be32(ifo, cell + kFirstVobuStart) + 7);
    });
}

// The first title navigation pack's next-VOBU link 3 sectors off.
void MoveTheFirstNextLink(const fs::path& folder) { AddToVideo(folder, "VTS_01_1.VOB", 0, kDsiNext, 3); }

// The first cell of title set 2's menu starts one sector into its VOBU.
void StartTheMenuCellIntoItsVobu(const fs::path& folder) {
  EditInformation(folder, 2, [](Bytes& ifo) {
    const std::size_t cell = MenuCells(ifo)[0][0];
    PutBe32(&ifo, cell + kFirstVobuStart, Be32(ifo, cell + kFirstVobuStart) + 1);
  });
}

struct Told {
  std::string check;
  std::string text;
  bool operator==(const Told& o) const { return check == o.check && text == o.text; }
};

std::string Describe(const std::vector<Told>& told) {
  std::string text;
  for (const Told& t : told) text += t.check + ": " + t.text + "\n";
  return text;
}

class CellAddressTest : public testsupport::SampleFolderTest {
 protected:
  // The findings of the layout of `folder`, as check tells them; the sectors
  // it read for the navigation packs into `*packs`.
  std::vector<Told> CheckFolder(const fs::path& folder, std::uint64_t* packs = nullptr) {
    Ref<quarn::burner::IVideoDVD> dvd = NewDvd();
    EXPECT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str())) << std::hex << dvd->GetLastError();
    std::uint32_t count = 0;
    quarn::burner::GetLayoutFindings(dvd.get(), nullptr, 0, &count, nullptr);
    std::vector<quarn::burner::LayoutFinding> findings(count);
    quarn::burner::GetLayoutFindings(dvd.get(), findings.data(), count, &count, nullptr);
    std::vector<Told> told;
    for (const quarn::burner::LayoutFinding& f : findings) {
      char text[512];
      quarn::burner::DescribeLayoutFinding(&f, text, sizeof text);
      told.push_back({quarn::burner::FindingCheckName(f.kind), text});
    }
    if (packs != nullptr) {
      EXPECT_TRUE(quarn::burner::GetNavigationPacksRead(dvd.get(), packs));
    }
    return told;
  }

  // The image of `folder` as the library lays it out and writes it.
  fs::path WriteImage(const fs::path& folder, const std::string& name) {
    return verifytest::WriteLibraryImage(folder, dir_ / (name + ".iso"), quarn::burner::kLayoutAcceptMenuWithoutVideo);
  }

  // The findings of the verification of `image`, and what it checked into `*checked`.
  std::vector<Told> VerifyImage(const fs::path& image, std::vector<std::string>* checked = nullptr) {
    Ref<quarn::burner::IImageVerify> verify =
        Ref<quarn::burner::IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
    EXPECT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr)) << verify->GetFailureText();
    std::vector<Told> told;
    for (std::uint32_t i = 0; i < verify->GetFindingCount(); ++i) {
      quarn::burner::ImageVerifyFinding f{};
      EXPECT_TRUE(verify->GetFinding(i, &f));
      told.push_back({f.check, f.text});
    }
    if (checked != nullptr)
      for (std::uint32_t i = 0; i < verify->GetCheckedCount(); ++i) checked->push_back(verify->GetChecked(i));
    return told;
  }

  testsupport::TempDir dir_;
};

TEST_F(CellAddressTest, CellsAndPacksThatMissTheirVobusAreFoundInTheFolderAndInItsImage) {
  const fs::path sample = Sample("pal-menu");
  if (sample.empty()) return;
  // The sample's first title VOBUs start at sectors 0, 34, 81, 129 and 179 of
  // VTS_01_1.VOB; cell 1 of title set 1's first chain holds the first two,
  // cell 2 the third.
  const std::string title1 = "of program chain 1 of VTS_01_0.IFO (the title video)";
  const std::string pack0 =
      "the navigation pack at sector 0 of the title video (entry 1 of VTS_01_0.IFO's VOBU address map)";
  const std::string pack34 =
      "the navigation pack at sector 34 of the title video (entry 2 of VTS_01_0.IFO's VOBU address map)";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::vector<Told> told;
  };
  const Case cases[] = {
      {"the sample as it is", [](const fs::path&) {}, {}},
      {"every title cell starting 7 sectors into its VOBU",
       StartEveryTitleCellIntoItsVobu,
       {{"cell-address", "cell 1 " + title1 +
                             " gives sector 7 as its first VOBU start, but no VOBU of the map starts there (the VOBU "
                             "before it starts at sector 0)"},
        {"cell-address", "cell 2 " + title1 +
                             " gives sector 88 as its first VOBU start, but no VOBU of the map starts there (the VOBU "
                             "before it starts at sector 81)"},
        {"cell-address", "cell 3 " + title1 +
                             " gives sector 136 as its first VOBU start, but no VOBU of the map starts there (the VOBU "
                             "before it starts at sector 129)"},
        {"cell-address", "4 more cells of VTS_01_0.IFO do not fit the VOBUs of the title video"},
        {"cell-address",
         "cell 1 of program chain 1 of VTS_02_0.IFO (the title video) gives sector 7 as its first "
         "VOBU start, but no VOBU of the map starts there (the VOBU before it starts at sector 0)"},
        {"cell-address",
         "cell 2 of program chain 1 of VTS_02_0.IFO (the title video) gives sector 220 as its first "
         "VOBU start, but no VOBU of the map starts there (the VOBU before it starts at sector 213)"},
        {"cell-address",
         "cell 3 of program chain 1 of VTS_02_0.IFO (the title video) gives sector 337 as its first "
         "VOBU start, but no VOBU of the map starts there (the VOBU before it starts at sector 330)"},
        {"cell-address", "1 more cells of VTS_02_0.IFO do not fit the VOBUs of the title video"}}},
      {"the first navigation pack's next-VOBU link 3 sectors off",
       MoveTheFirstNextLink,
       {{"navigation-pack-data",
         pack0 + " names sector 37 as its next VOBU, but the map's next VOBU starts at sector 34"}}},
      {"a cell's last VOBU start one sector into its VOBU",
       [](const fs::path& d) {
         EditInformation(d, 1, [](Bytes& ifo) { PutBe32(&ifo, TitleCells(ifo)[0][0] + kLastVobuStart, 35); });
       },
       {{"cell-address", "cell 1 " + title1 +
                             " gives sector 35 as its last VOBU start, but no VOBU of the map starts there (the VOBU "
                             "before it starts at sector 34)"}}},
      {"a cell's last sector one short of its last VOBU's end",
       [](const fs::path& d) {
         EditInformation(d, 1, [](Bytes& ifo) { PutBe32(&ifo, TitleCells(ifo)[0][0] + kLastSector, 79); });
       },
       {{"cell-address",
         "cell 1 " + title1 + " gives sector 79 as its last sector, but its last VOBU ends at sector 80"}}},
      {"the pack at a cell's first sector with another cell id",
       [](const fs::path& d) { AddToVideo(d, "VTS_01_1.VOB", 81, kDsiCellId, 3); },
       {{"cell-address", "cell 2 " + title1 +
                             " is VOB 1 cell 2 in its cell position table, but the navigation pack at its first sector "
                             "81 says VOB 1 cell 5"}}},
      {"a pack's own block number one off in its PCI",
       [](const fs::path& d) { AddToVideo(d, "VTS_01_1.VOB", 34, kPciBlock, 1); },
       {{"navigation-pack-data", pack34 + " gives 35 as its own block number in its PCI, but it lies at sector 34"}}},
      {"a pack's VOBU end 3 sectors short",
       [](const fs::path& d) { AddToVideo(d, "VTS_01_1.VOB", 0, kDsiUnitEnd, -3); },
       {{"navigation-pack-data", pack0 + " says its VOBU ends at sector 30, but the VOBU ends at sector 33, before "
                                         "the next VOBU or at the video's end"}}},
      {"title set 2's menu cell starting one sector into its VOBU",
       StartTheMenuCellIntoItsVobu,
       {{"cell-address",
         "cell 1 of program chain 1 of VTS_02_0.IFO (the menu video (VTS_02_0.VOB)) gives sector 1 "
         "as its first VOBU start, but no VOBU of the map starts there (the VOBU before it starts at "
         "sector 0)"}}},
  };
  int copies = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path copy = dir_ / ("disc" + std::to_string(copies++));
    testsupport::CopySample(sample, copy);
    c.edit(copy);
    const std::vector<Told> checked = CheckFolder(copy);
    EXPECT_EQ(checked, c.told) << Describe(checked);
    // The image's findings are the folder's, in the same words.
    std::vector<Told> verified;
    for (const Told& t : VerifyImage(WriteImage(copy, "disc" + std::to_string(copies))))
      if (IsNewCheck(t.check)) verified.push_back(t);
    EXPECT_EQ(verified, c.told) << Describe(verified);
  }
}

// The unedited samples of every variant, their images by the library and by
// genisoimage: none of these findings, and one pack read per VOBU start.
TEST_F(CellAddressTest, SoundSamplesAndTheirImagesGiveNoneOfTheseFindings) {
  const bool genisoimage = std::system("command -v genisoimage >/dev/null 2>&1") == 0;
  for (const char* variant : {"pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu", "pal-jumppad", "pal-vmgm-commands",
                              "pal-vtsm-commands"}) {
    SCOPED_TRACE(variant);
    const fs::path folder = Sample(variant);
    if (folder.empty()) return;
    std::uint64_t packs = 0;
    std::vector<Told> checked;
    for (const Told& t : CheckFolder(folder, &packs))
      if (IsNewCheck(t.check) || t.check == "navigation-pack") checked.push_back(t);
    EXPECT_EQ(checked, std::vector<Told>{}) << Describe(checked);
    // Every distinct VOBU start of the maps, each once.
    Ref<quarn::burner::IVideoDVD> dvd = NewDvd();
    ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
    std::uint32_t count = 0;
    quarn::burner::GetVideoUnitStarts(dvd.get(), nullptr, 0, &count);
    std::vector<quarn::burner::VideoUnitStart> units(count);
    quarn::burner::GetVideoUnitStarts(dvd.get(), units.data(), count, &count);
    std::set<std::int64_t> sectors;
    for (const quarn::burner::VideoUnitStart& unit : units) sectors.insert(unit.sector);
    EXPECT_GT(packs, 0u);
    EXPECT_EQ(packs, sectors.size());

    std::vector<fs::path> images = {WriteImage(folder, variant)};
    if (genisoimage) {
      const fs::path peer = dir_ / (std::string(variant) + "-genisoimage.iso");
      const std::string command = "genisoimage -quiet -dvd-video -udf -o \"" + peer.string() + "\" \"" +
                                  folder.string() + "\" >\"" + (dir_ / "peer.log").string() + "\" 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
      images.push_back(peer);
    }
    for (const fs::path& image : images) {
      SCOPED_TRACE(image.filename().string());
      std::vector<std::string> checked;
      std::vector<Told> verified;
      for (const Told& t : VerifyImage(image, &checked))
        if (IsNewCheck(t.check) || t.check == "navigation-pack") verified.push_back(t);
      EXPECT_EQ(verified, std::vector<Told>{}) << Describe(verified);
      const std::string phrase = std::to_string(packs) +
                                 " navigation packs as check reads them, each once through the image's files: their "
                                 "block numbers and links against "
                                 "the VOBU address maps, and the cells' VOBU addresses and ids";
      EXPECT_NE(std::find(checked.begin(), checked.end(), phrase), checked.end());
    }
  }
}

// What a player does with the images of three of the edits: libdvdnav stops
// on every title whose cells start inside a VOBU, on the title whose first
// pack links elsewhere and on the menu whose cell starts inside a VOBU; the
// sample's image plays them.
TEST_F(CellAddressTest, LibdvdnavStopsOnTheImagesOfThreeEditsAndPlaysTheSample) {
  if (!testsupport::HaveDvdnavPlayer()) GTEST_SKIP() << "the libdvdnav player is not built (libdvdnav missing)";
  const fs::path sample = Sample("pal-menu");
  if (sample.empty()) return;
  const struct {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::vector<int> titles;  // titles played
    std::string menu;         // the menu called once each title has started, if any
    bool plays;
  } cases[] = {
      {"the sample as it is", [](const fs::path&) {}, {1, 2, 3}, "", true},
      {"the sample's title set 2 root menu", [](const fs::path&) {}, {3}, "root", true},
      {"every title cell starting 7 sectors into its VOBU", StartEveryTitleCellIntoItsVobu, {1, 2, 3}, "", false},
      {"the first navigation pack's next-VOBU link 3 sectors off", MoveTheFirstNextLink, {1}, "", false},
      {"title set 2's menu cell starting one sector into its VOBU", StartTheMenuCellIntoItsVobu, {3}, "root", false},
  };
  int copies = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path copy = dir_ / ("played" + std::to_string(copies++));
    testsupport::CopySample(sample, copy);
    c.edit(copy);
    const fs::path image = WriteImage(copy, "played" + std::to_string(copies));
    for (const int title : c.titles) {
      SCOPED_TRACE("title " + std::to_string(title));
      testsupport::PlayRequest request = testsupport::PlayTitle(title);
      request.menu = c.menu;
      const testsupport::PlayResult played = testsupport::PlayWithDvdnav(image, request);
      ASSERT_NE(played.exitCode, -1) << played.output;
      if (c.plays) {
        EXPECT_EQ(played.exitCode, 0) << played.output;
      } else {
        EXPECT_NE(played.exitCode, 0) << played.output;
      }
    }
  }
}

// An image in memory that counts how often each of its sectors is read.
class CountingSource final : public quarn::datadisc::ImageSource {
 public:
  CountingSource(Bytes image, std::map<std::int64_t, int>* reads)
      : ImageSource(static_cast<std::int64_t>(image.size())), image_(std::move(image)), reads_(reads) {}

 protected:
  quarn::platform::ErrorCode ReadBytes(std::int64_t offset, void* buffer, std::size_t count) override {
    if (count == 0) return quarn::platform::kSuccess;
    const std::int64_t last = (offset + static_cast<std::int64_t>(count) - 1) / static_cast<std::int64_t>(kSector);
    for (std::int64_t sector = offset / static_cast<std::int64_t>(kSector); sector <= last; ++sector)
      ++(*reads_)[sector];
    std::memcpy(buffer, image_.data() + offset, count);
    return quarn::platform::kSuccess;
  }

 private:
  Bytes image_;
  std::map<std::int64_t, int>* reads_;
};

// The verification of `image` over a source that counts the reads of each
// sector into `*reads`; its findings' checks into `*checks`, the image sector
// of each file into `*sectors`.
void VerifyCounted(const Bytes& image, std::map<std::int64_t, int>* reads, std::vector<std::string>* checks,
                   std::map<std::string, std::int64_t>* sectors) {
  auto* opened = new quarn::datadisc::DiscImage();
  opened->AddRef();
  const Ref<quarn::burner::IDiscImage> reader = Ref<quarn::burner::IDiscImage>::Adopt(opened);
  ASSERT_TRUE(opened->OpenSource(std::make_shared<CountingSource>(image, reads), "counted.iso"));
  Ref<quarn::burner::IImageVerify> verify =
      Ref<quarn::burner::IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
  ASSERT_TRUE(verify->Verify(reader.get(), nullptr));
  for (std::uint32_t i = 0; i < verify->GetFindingCount(); ++i) {
    quarn::burner::ImageVerifyFinding f{};
    ASSERT_TRUE(verify->GetFinding(i, &f));
    checks->push_back(f.check);
  }
  for (std::uint32_t i = 0; i < verify->GetFileCount(); ++i) {
    quarn::burner::ImageVerifyFile file{};
    quarn::burner::DiscImageExtent extent{};
    if (verify->GetFile(i, &file) && verify->GetFileExtent(i, 0, &extent)) (*sectors)[file.path] = extent.sector;
  }
}

// Verify reads the first sector of each VOBU once: the layout's reading
// through the image's files serves the navigation-pack check too when the
// files lie where the information files name them.
TEST_F(CellAddressTest, VerifyReadsTheFirstSectorOfEachVobuOnce) {
  for (const char* variant : {"pal-menu", "ntsc-nomenu"}) {
    SCOPED_TRACE(variant);
    const fs::path folder = Sample(variant);
    if (folder.empty()) return;
    Ref<quarn::burner::IVideoDVD> dvd = NewDvd();
    ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
    std::uint32_t count = 0;
    quarn::burner::GetVideoUnitStarts(dvd.get(), nullptr, 0, &count);
    std::vector<quarn::burner::VideoUnitStart> units(count);
    quarn::burner::GetVideoUnitStarts(dvd.get(), units.data(), count, &count);
    ASSERT_GT(count, 0u);
    const Bytes image = testsupport::ReadWholeFile(WriteImage(folder, variant));

    std::map<std::int64_t, int> reads;
    std::vector<std::string> checks;
    std::map<std::string, std::int64_t> sectors;
    VerifyCounted(image, &reads, &checks, &sectors);
    EXPECT_EQ(std::count(checks.begin(), checks.end(), "navigation-pack"), 0);
    const std::int64_t origin = sectors["/VIDEO_TS/VIDEO_TS.IFO"];
    ASSERT_GT(origin, 0);
    for (const quarn::burner::VideoUnitStart& unit : units)
      EXPECT_EQ(reads[origin + unit.sector], 1)
          << "title set " << unit.titleSet << (unit.menu ? " menu" : "") << " entry " << unit.entry;

    // Title set 1's information file and backup name its title video one
    // sector late: the layout reads its VOBUs elsewhere than a player, so
    // the navigation-pack check reads them again where a player reads them.
    Bytes shifted = image;
    for (const char* name : {"/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_0.BUP"}) {
      const std::size_t at = static_cast<std::size_t>(sectors[name]) * kSector + 0xC4;
      PutBe32(&shifted, at, Be32(shifted, at) + 1);
    }
    std::map<std::int64_t, int> shiftedReads;
    std::vector<std::string> shiftedChecks;
    std::map<std::string, std::int64_t> unused;
    VerifyCounted(shifted, &shiftedReads, &shiftedChecks, &unused);
    EXPECT_NE(std::find(shiftedChecks.begin(), shiftedChecks.end(), "navigation-pack"), shiftedChecks.end());
    for (const quarn::burner::VideoUnitStart& unit : units) {
      if (unit.titleSet != 1 || unit.menu != 0) continue;
      // One sector later than named before: VTS_01_1.VOB's sector where the map now points.
      EXPECT_GE(shiftedReads[origin + unit.sector + 1], 1) << "entry " << unit.entry;
    }
  }
}

}  // namespace
