// The rules of DiscRules.h as the layout applies them to a folder made by the
// IFO builder, built from a node tree and from the folder on disk alike: a
// backup copy that differs, a backup copy in its information file's block, a
// VOBU without its navigation pack, a title set file the video manager does
// not list, a video file whose reading fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/DiscRules.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "support/DvdFolder.h"
#include "support/TempDir.h"
#include "support/Trees.h"

namespace {

namespace fs = std::filesystem;
using layouttest::DvdRef;
using layouttest::NewDvd;
using quarn::burner::LayoutFinding;
using testsupport::DiscFiles;

// Each finding as "check set item file by namedBy: actual vs expected [for cause]".
std::vector<std::string> Findings(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr));
  std::vector<LayoutFinding> findings(count);
  quarn::burner::GetLayoutFindings(dvd, findings.data(), count, &count, nullptr);
  std::vector<std::string> lines;
  for (const LayoutFinding& f : findings)
    lines.push_back(std::string(quarn::burner::FindingCheckName(f.kind)) + " set " + std::to_string(f.titleSet) +
                    " item " + std::to_string(f.item) + " " + f.file + " by " + f.namedBy + ": " +
                    std::to_string(f.actual) + " vs " + std::to_string(f.expected) +
                    (f.cause[0] != '\0' ? std::string(" for ") + f.cause : std::string()));
  return lines;
}

TEST(RuleFindingsTest, TheLayoutAppliesTheDiscRulesToAFolderAndATreeAlike) {
  // Two title sets; the video manager's IFO and BUP of 3 sectors each lie
  // back to back in block 0, so every row has that finding.
  const std::string managerBlock = "backup-block set 0 item 0 VIDEO_TS.BUP by VIDEO_TS.IFO: 3 vs 0";
  struct Case {
    const char* what;
    std::function<void(DiscFiles&)> edit;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {"the disc as built", [](DiscFiles&) {}, {managerBlock}},
      {"a backup copy with one byte changed",
       [](DiscFiles& f) { testsupport::FindDiscFile(f, "VTS_02_0.BUP")->bytes[700] ^= 0x01; },
       {"backup-differs set 2 item 701 VTS_02_0.BUP by VTS_02_0.IFO: 10240 vs 10240", managerBlock}},
      {"the last backup copy ten bytes longer, in the same whole sectors (so written one sector longer, it starts "
       "one sector late)",
       [](DiscFiles& f) { testsupport::FindDiscFile(f, "VTS_02_0.BUP")->bytes.append(10, '\0'); },
       {"backup-differs set 2 item 0 VTS_02_0.BUP by VTS_02_0.IFO: 10250 vs 10240", managerBlock,
        "placement set 2 item 0 VTS_02_0.BUP by VTS_02_0.IFO: 221 vs 220"}},
      {"the second VOBU of title set 1 without its navigation pack",
       [](DiscFiles& f) {
         testsupport::FindDiscFile(f, "VTS_01_1.VOB")->navigationPacks = {0, 80};
       },
       {"navigation-pack set 1 item 2 VTS_01_0.IFO by VTS_01_0.IFO: 40 vs -1", managerBlock}},
      {"stray title set files of title sets 3 and 7",
       [](DiscFiles& f) {
         f.push_back({"VTS_07_1.VOB", "", 4096});
         f.push_back({"VTS_03_0.IFO", std::string(2048, 'x'), 0});
       },
       {managerBlock, "stray-title-set-file set 3 item 0 VTS_03_0.IFO by VIDEO_TS.IFO: 3 vs 2",
        "stray-title-set-file set 7 item 0 VTS_07_1.VOB by VIDEO_TS.IFO: 7 vs 2"}},
  };
  testsupport::DiscShape disc;
  disc.titleSets.push_back(testsupport::TitleSetShape{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscFiles files = testsupport::MakeDiscFiles(disc);
    c.edit(files);
    testsupport::NodeRef tree = testsupport::MakeDiscTree(files);
    DvdRef fromTree = NewDvd();
    ASSERT_TRUE(fromTree->BuildFromTree(tree.get()));
    EXPECT_EQ(Findings(fromTree.get()), c.findings);
    testsupport::TempDir dir;
    const fs::path folder = testsupport::WriteDiscFolder(files, dir / "dvd");
    DvdRef fromFolder = NewDvd();
    ASSERT_TRUE(fromFolder->BuildFromFolder(folder.u8string().c_str()));
    EXPECT_EQ(Findings(fromFolder.get()), c.findings);
  }
}

// A video file whose reading fails where the layout reads a VOBU's first
// sector is told as that, with the byte where it failed, not as a VOBU without
// its navigation pack: what was not read is not judged.
TEST(RuleFindingsTest, AVideoFileThatFailsToBeReadIsNoMissingNavigationPack) {
  testsupport::DiscShape disc;
  disc.titleSets.push_back(testsupport::TitleSetShape{});
  const DiscFiles files = testsupport::MakeDiscFiles(disc);
  testsupport::NodeRef tree = testsupport::MakeDiscTree(files);
  testsupport::NodeRef vob = testsupport::Find(tree.get(), "/VIDEO_TS/VTS_01_1.VOB");
  ASSERT_TRUE(vob);
  static_cast<testsupport::MemoryStream*>(vob->GetStream())->FailReads(true);
  DvdRef dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  const std::vector<std::string> findings = Findings(dvd.get());
  EXPECT_EQ(findings, (std::vector<std::string>{"read-error set 1 item 1 VTS_01_1.VOB by VTS_01_0.IFO: 0 vs 0",
                                                "backup-block set 0 item 0 VIDEO_TS.BUP by VIDEO_TS.IFO: 3 vs 0"}));
  std::uint32_t count = 0;
  std::vector<LayoutFinding> all(4);
  ASSERT_TRUE(quarn::burner::GetLayoutFindings(dvd.get(), all.data(), 4, &count, nullptr));
  ASSERT_EQ(count, 2u);
  std::string text(200, '\0');
  text.resize(quarn::burner::DescribeLayoutFinding(&all[0], text.data(), 200));
  // A stream gives no system code: the phrase of the library's own.
  EXPECT_EQ(text, "VTS_01_1.VOB could not be read at byte 0: its source reported a read failure");
}

// A child of the root that readers cannot tell from VIDEO_TS or AUDIO_TS, its
// name differing only in case, is a finding beside the one the layout takes;
// a lone one in another case is no duplicate. Built from a node tree and, where
// a folder on disk can hold the names, from the folder.
TEST(RuleFindingsTest, ARootNameThatDiffersFromVideoTsOrAudioTsOnlyInCaseIsAFinding) {
  const std::string managerBlock = "backup-block set 0 item 0 VIDEO_TS.BUP by VIDEO_TS.IFO: 3 vs 0";
  struct Entry {
    std::string name;
    bool folder;
  };
  struct Case {
    const char* what;
    std::vector<Entry> root;  // beside VIDEO_TS
    std::vector<std::string> findings;
    std::vector<std::string> sentences;  // of the root findings, in order
    bool onDisk = true;
  };
  const Case cases[] = {
      {"a folder video_ts",
       {{"video_ts", true}},
       {managerBlock, "ambiguous-name set -1 item 0 video_ts by : 1 vs 0 for VIDEO_TS"},
       {"the folder video_ts in the root differs from VIDEO_TS only in case: disc readers ignore case and cannot "
        "tell the two apart"}},
      {"a file Video_TS",
       {{"Video_TS", false}},
       {managerBlock, "ambiguous-name set -1 item 0 Video_TS by : 0 vs 0 for VIDEO_TS"},
       {"the file Video_TS in the root differs from VIDEO_TS only in case: disc readers ignore case and cannot tell "
        "the two apart"}},
      {"a folder audio_ts beside AUDIO_TS",
       {{"AUDIO_TS", true}, {"audio_ts", true}},
       {managerBlock, "ambiguous-name set -1 item 0 audio_ts by : 1 vs 0 for AUDIO_TS"},
       {"the folder audio_ts in the root differs from AUDIO_TS only in case: disc readers ignore case and cannot "
        "tell the two apart"}},
      {"two folders audio_ts and Audio_TS, none named AUDIO_TS",
       {{"Audio_TS", true}, {"audio_ts", true}},
       {managerBlock, "ambiguous-name set -1 item 0 Audio_TS by : 1 vs 0 for audio_ts",
        "ambiguous-name set -1 item 0 audio_ts by : 1 vs 0 for Audio_TS"},
       {"the folder Audio_TS in the root differs from audio_ts only in case: disc readers ignore case and cannot "
        "tell the two apart",
        "the folder audio_ts in the root differs from Audio_TS only in case: disc readers ignore case and cannot "
        "tell the two apart"}},
      {"a lone folder audio_ts, and names that only begin so",
       {{"audio_ts", true}, {"VIDEO_TS.TXT", false}, {"video_ts2", true}},
       {managerBlock},
       {}},
      {"a second folder named VIDEO_TS",
       {{"VIDEO_TS", true}},
       {managerBlock, "ambiguous-name set -1 item 0 VIDEO_TS by : 1 vs 0 for VIDEO_TS"},
       {"the folder VIDEO_TS in the root has the name of another: readers cannot tell the two apart"},
       false},
  };
  testsupport::DiscShape disc;
  disc.titleSets.push_back(testsupport::TitleSetShape{});
  const DiscFiles files = testsupport::MakeDiscFiles(disc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::NodeRef tree = testsupport::MakeDiscTree(files);
    for (const Entry& entry : c.root) {
      testsupport::NodeRef node = entry.folder ? testsupport::MakeFolder(entry.name)
                                               : testsupport::MakeStreamFile(entry.name, std::string(2048, 'x'));
      testsupport::AddChild(tree.get(), node.get());
    }
    DvdRef fromTree = NewDvd();
    ASSERT_TRUE(fromTree->BuildFromTree(tree.get()));
    EXPECT_EQ(Findings(fromTree.get()), c.findings);
    std::uint32_t count = 0;
    quarn::burner::GetLayoutFindings(fromTree.get(), nullptr, 0, &count, nullptr);
    std::vector<LayoutFinding> findings(count);
    quarn::burner::GetLayoutFindings(fromTree.get(), findings.data(), count, &count, nullptr);
    std::vector<std::string> sentences;
    for (const LayoutFinding& f : findings) {
      if (f.kind != quarn::burner::FindingKind::AmbiguousRootName) continue;
      EXPECT_EQ(quarn::burner::GetFindingSeverity(f.kind), quarn::burner::FindingSeverity::Warning);
      char text[256];
      quarn::burner::DescribeLayoutFinding(&f, text, sizeof text);
      sentences.push_back(text);
    }
    EXPECT_EQ(sentences, c.sentences);
    if (!c.onDisk) continue;
    testsupport::TempDir dir;
    const fs::path folder = testsupport::WriteDiscFolder(files, dir / "dvd");
    for (const Entry& entry : c.root) {
      if (entry.folder)
        fs::create_directory(folder / entry.name);
      else
        std::ofstream(folder / entry.name, std::ios::binary) << std::string(2048, 'x');
    }
    // A folder on a file system that ignores case cannot hold these names.
    if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) !=
        static_cast<std::ptrdiff_t>(c.root.size() + 1))
      continue;
    DvdRef fromFolder = NewDvd();
    ASSERT_TRUE(fromFolder->BuildFromFolder(folder.u8string().c_str()));
    EXPECT_EQ(Findings(fromFolder.get()), c.findings);
  }
}

// A VOBU address map of thousands of units over two title files, its packs read
// in batches (on several threads from a folder, where the files read shared):
// the units without a navigation pack are told in the order of the map, the
// first few by number and the rest counted, from the folder and the tree alike.
TEST(RuleFindingsTest, AMapOfThousandsOfUnitsIsJudgedUnitByUnitAcrossBatchesAndFiles) {
  constexpr std::uint32_t kUnits = 2600;
  testsupport::DiscShape disc;
  testsupport::TitleSetShape& set = disc.titleSets.front();
  set.ifo.vobuStarts.clear();
  for (std::uint32_t unit = 0; unit < kUnits; ++unit) set.ifo.vobuStarts.push_back(unit * 2);
  // The second file starts at unit 1300: the batches end on both sides of it.
  set.titleFiles = {{1, 2600 * testsupport::kSectorBytes}, {2, 2600 * testsupport::kSectorBytes}};
  DiscFiles files = testsupport::MakeDiscFiles(disc);
  // Units 2, 1025, 1301 and 2600 (the last) lose their packs.
  for (auto [name, sector] : {std::pair<const char*, std::uint64_t>{"VTS_01_1.VOB", 2},
                             {"VTS_01_1.VOB", 2048}, {"VTS_01_2.VOB", 0}, {"VTS_01_2.VOB", 2598}}) {
    std::vector<std::uint64_t>& packs = testsupport::FindDiscFile(files, name)->navigationPacks;
    const auto found = std::find(packs.begin(), packs.end(), sector);
    ASSERT_NE(found, packs.end()) << name << " " << sector;
    packs.erase(found);
  }
  const std::vector<std::string> expected = {
      "navigation-pack set 1 item 2 VTS_01_0.IFO by VTS_01_0.IFO: 2 vs -1",
      "navigation-pack set 1 item 1025 VTS_01_0.IFO by VTS_01_0.IFO: 2048 vs -1",
      "navigation-pack set 1 item 1301 VTS_01_0.IFO by VTS_01_0.IFO: 2600 vs -1",
      "navigation-pack set 1 item 0 VTS_01_0.IFO by VTS_01_0.IFO: 1 vs -1",
  };
  testsupport::NodeRef tree = testsupport::MakeDiscTree(files);
  DvdRef fromTree = NewDvd();
  ASSERT_TRUE(fromTree->BuildFromTree(tree.get()));
  const std::vector<std::string> treeFindings = Findings(fromTree.get());
  testsupport::TempDir dir;
  const fs::path folder = testsupport::WriteDiscFolder(files, dir / "dvd");
  DvdRef fromFolder = NewDvd();
  ASSERT_TRUE(fromFolder->BuildFromFolder(folder.u8string().c_str()));
  const std::vector<std::string> folderFindings = Findings(fromFolder.get());
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(treeFindings.begin(), treeFindings.end(), line), treeFindings.end()) << line;
  }
  EXPECT_EQ(folderFindings, treeFindings);
  std::vector<std::uint8_t> held(kUnits);
  std::uint32_t count = 0;
  ASSERT_TRUE(quarn::burner::GetVideoUnitPacks(fromFolder.get(), held.data(), kUnits, &count));
  ASSERT_EQ(count, kUnits);
  for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
    const bool lost = unit == 1 || unit == 1024 || unit == 1300 || unit == kUnits - 1;
    EXPECT_EQ(held[unit], lost ? 2 : 1) << unit;
  }
}

}  // namespace
