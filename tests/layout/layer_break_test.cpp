// Layer-break candidates: every cell of every title, with what its playback
// information says, and the rule that picks the break of a dual-layer image.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/LayerBreak.h"
#include "support/DvdFolder.h"
#include "support/Samples.h"

namespace {

using layouttest::NewDvd;
using quarn::burner::LayerBreakCandidate;
using quarn::burner::LayerBreakChoice;
using testsupport::DiscShape;
using testsupport::NodeRef;

std::vector<LayerBreakCandidate> CandidatesOf(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetLayerBreakCandidates(dvd, nullptr, 0, &count));
  std::vector<LayerBreakCandidate> candidates(count);
  quarn::burner::GetLayerBreakCandidates(dvd, candidates.data(), count, &count);
  return candidates;
}

// The sector at which `name` starts in VIDEO_TS of the result tree, counted
// from VIDEO_TS.IFO as a writer lays it out; -1 when it is not there.
std::int64_t StartOf(quarn::burner::IVideoDVD* dvd, const std::string& name) {
  NodeRef root;
  if (!dvd->GetResultTree(root.Receive())) return -1;
  NodeRef folder = testsupport::Find(root.get(), "/VIDEO_TS");
  std::int64_t at = 0;
  for (std::int32_t i = 0; i < folder->GetChildren()->Count(); ++i) {
    NodeRef child = NodeRef::Adopt(folder->GetChildren()->GetAt(i));
    if (child->GetSourceKind() != quarn::burner::kSourceKindFiller && name == child->GetName()) return at;
    at += (child->GetSize() + 2047) / 2048;
  }
  return -1;
}

TEST(LayerBreakTest, EachCellIsACandidateWithWhatItsPlaybackInformationSays) {
  DiscShape disc;
  testsupport::PgcSpec chain;
  chain.cellCount = 6;
  chain.programCount = 3;
  chain.programCells = {1, 3, 5};
  // Not seamless; seamless; seamless; the first cell of an angle block; seamless
  // and interleaved; seamless with an STC discontinuity.
  chain.cellCategories = {0x00, 0x08, 0x08, 0x58, 0x0C, 0x0A};
  chain.cellTimes.assign(6, 0x00001040);  // 10 s at 25 frames a second
  chain.cellStarts = {0, 10, 20, 30, 40, 50};
  disc.titleSets[0].ifo.chains = {chain};
  disc.titleSets[0].ifo.pttTitles = {
      {testsupport::PttChapter{1, 1}, testsupport::PttChapter{1, 2}, testsupport::PttChapter{1, 3}}};
  const testsupport::DiscFiles files = testsupport::MakeDiscFiles(disc);
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  const std::vector<LayerBreakCandidate> candidates = CandidatesOf(dvd.get());
  ASSERT_EQ(candidates.size(), 6u);
  const std::int64_t video = StartOf(dvd.get(), "VTS_01_1.VOB");
  ASSERT_GT(video, 0);
  using namespace quarn::burner;
  const struct {
    std::int32_t chapter;
    std::uint32_t flags;
    std::int32_t usable, preferred;
  } expected[] = {
      {1, kCellStartsChain | kCellStartsChapter, 1, 1},
      {1, kCellSeamless, 1, 0},
      {2, kCellSeamless | kCellStartsChapter, 1, 1},
      {2, kCellSeamless | kCellInAngleBlock, 0, 0},
      {3, kCellSeamless | kCellInterleaved | kCellStartsChapter, 0, 0},
      {3, kCellSeamless | kCellStcDiscontinuity, 1, 1},
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const LayerBreakCandidate& c = candidates[i];
    EXPECT_EQ(c.titleSet, 1);
    EXPECT_EQ(c.title, 1);
    EXPECT_EQ(c.cell, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(c.chapter, expected[i].chapter);
    EXPECT_EQ(c.flags, expected[i].flags);
    EXPECT_EQ(c.usable, expected[i].usable);
    EXPECT_EQ(c.preferred, expected[i].preferred);
    EXPECT_EQ(c.startMilliseconds, static_cast<std::int64_t>(10000 * i));
    EXPECT_EQ(c.sector, video + static_cast<std::int64_t>(10 * i));
  }

  // A failed build has none.
  ASSERT_FALSE(dvd->BuildFromTree(nullptr));
  EXPECT_TRUE(CandidatesOf(dvd.get()).empty());
}

// Where each candidate's category byte lies: the information file and its
// backup hold there the category the builder wrote for that cell, over two
// program chains of one title.
TEST(LayerBreakTest, CategoryBytesLieWhereEachCandidatesCellIsDescribed) {
  DiscShape disc;
  testsupport::PgcSpec first;
  first.cellCount = 3;
  first.programCount = 2;
  first.programCells = {1, 3};
  first.cellCategories = {0x00, 0x08, 0x0A};
  first.cellStarts = {0, 10, 20};
  testsupport::PgcSpec second;
  second.cellCount = 2;
  second.programCount = 1;
  second.cellCategories = {0x02, 0x08};
  second.cellStarts = {30, 40};
  disc.titleSets[0].ifo.chains = {first, second};
  disc.titleSets[0].ifo.pttTitles = {
      {testsupport::PttChapter{1, 1}, testsupport::PttChapter{1, 2}, testsupport::PttChapter{2, 1}}};
  testsupport::DiscFiles files = testsupport::MakeDiscFiles(disc);
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  const std::vector<LayerBreakCandidate> candidates = CandidatesOf(dvd.get());
  std::uint32_t count = 0;
  ASSERT_TRUE(quarn::burner::GetLayerBreakCellCategoryBytes(dvd.get(), nullptr, 0, &count));
  ASSERT_EQ(count, 5u);
  ASSERT_EQ(candidates.size(), 5u);
  std::vector<std::int64_t> offsets(count);
  ASSERT_TRUE(quarn::burner::GetLayerBreakCellCategoryBytes(dvd.get(), offsets.data(), count, &count));
  const std::uint8_t categories[] = {0x00, 0x08, 0x0A, 0x02, 0x08};
  for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
    const std::string& bytes = testsupport::FindDiscFile(files, name)->bytes;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      SCOPED_TRACE(std::string(name) + " candidate " + std::to_string(i + 1));
      ASSERT_GT(offsets[i], 0);
      ASSERT_LT(static_cast<std::size_t>(offsets[i]), bytes.size());
      const auto category = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(offsets[i])]);
      EXPECT_EQ(category, categories[i]);
      EXPECT_EQ((category & quarn::burner::kCellCategorySeamlessBit) != 0,
                (candidates[i].flags & quarn::burner::kCellSeamless) != 0);
    }
  }
  EXPECT_FALSE(quarn::burner::GetLayerBreakCellCategoryBytes(nullptr, nullptr, 0, &count));
  EXPECT_FALSE(quarn::burner::GetLayerBreakCellCategoryBytes(dvd.get(), nullptr, 0, nullptr));
}

// A title set whose cells all lie in an angle block or an interleaved block has
// candidates, none usable: no break, whatever the medium, and the choice says
// whether one was needed.
TEST(LayerBreakTest, ATitleSetOfUnusableCellsGivesNoBreak) {
  DiscShape disc;
  testsupport::PgcSpec chain;
  chain.cellCount = 4;
  chain.programCount = 2;
  chain.programCells = {1, 4};
  // The first, a middle and the last cell of an angle block; an interleaved cell.
  chain.cellCategories = {0x58, 0x98, 0xD8, 0x0C};
  chain.cellStarts = {0, 10, 20, 30};
  disc.titleSets[0].ifo.chains = {chain};
  disc.titleSets[0].ifo.pttTitles = {{testsupport::PttChapter{1, 1}, testsupport::PttChapter{1, 2}}};
  const testsupport::DiscFiles files = testsupport::MakeDiscFiles(disc);
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  const std::vector<LayerBreakCandidate> candidates = CandidatesOf(dvd.get());
  ASSERT_EQ(candidates.size(), 4u);
  for (const LayerBreakCandidate& c : candidates) {
    EXPECT_EQ(c.usable, 0) << "cell " << c.cell;
    EXPECT_EQ(c.preferred, 0) << "cell " << c.cell;
  }
  EXPECT_NE(candidates[0].flags & quarn::burner::kCellInAngleBlock, 0u);
  EXPECT_NE(candidates[3].flags & quarn::burner::kCellInterleaved, 0u);
  const std::int64_t video = StartOf(dvd.get(), "VTS_01_1.VOB");
  ASSERT_GT(video, 0);
  const std::int64_t image = 2 * video + 40;
  const struct {
    std::int64_t capacity;
    std::int32_t fitsOneLayer;
  } cases[] = {{image - 1, 0}, {2 * image, 1}};
  std::vector<LayerBreakCandidate> madeUsable = candidates;
  for (LayerBreakCandidate& c : madeUsable) c.usable = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    LayerBreakChoice choice{};
    ASSERT_TRUE(quarn::burner::ChooseLayerBreak(candidates.data(), 4, 0, image, c.capacity, &choice));
    EXPECT_EQ(choice.found, 0);
    EXPECT_EQ(choice.fitsOneLayer, c.fitsOneLayer);
    // The cells' blocks alone rule them out: usable, the same cells give a break.
    ASSERT_TRUE(quarn::burner::ChooseLayerBreak(madeUsable.data(), 4, 0, image, c.capacity, &choice));
    EXPECT_EQ(choice.found, 1);
  }
}

TEST(LayerBreakTest, TheChoiceFillsLayerZeroWithinTheRules) {
  // Cells at 1000 (preferred), 1500 (seamless), 2000 (preferred), 2600 (in an angle block).
  std::vector<LayerBreakCandidate> cells(4);
  const std::int64_t sectors[] = {1000, 1500, 2000, 2600};
  const std::int32_t preferred[] = {1, 0, 1, 0};
  const std::int32_t usable[] = {1, 1, 1, 0};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].sector = sectors[i];
    cells[i].preferred = preferred[i];
    cells[i].usable = usable[i];
  }
  const struct {
    const char* what;
    std::int64_t videoTs, image, capacity;
    std::int32_t found, fitsOneLayer;
    std::uint32_t candidate;
    std::int64_t shift, breakSector;
  } cases[] = {
      // 270 + 2000 = 2270, 2 sectors short of a block: VIDEO_TS moves by 2 and
      // the break is 2272; a break is found although the image fits layer 0.
      {"fits one layer", 270, 3000, 4000, 1, 1, 2, 2, 2272},
      {"the latest preferred cell that fills layer 0", 270, 3600, 3000, 1, 0, 2, 2, 2272},
      // At 2272, layer 1 would hold 4602 - 2272 = 2330 sectors, more than layer 0.
      {"layer 1 may hold no more than layer 0", 270, 4600, 3000, 0, 0, 0, 0, 0},
      {"too large for the medium", 270, 5000, 3000, 0, 0, 0, 0, 0},
      // 270 + 1000 = 1270 moves by 10 to 1280; the later cells are past layer 0's 1700.
      {"layer 0's capacity rules out the later cells", 270, 2400, 1700, 1, 0, 0, 10, 1280},
      // At 256: the cell at 1000 leaves layer 1 too large (3008 - 1264), the one
      // at 2000 is past 2000 sectors of layer 0 (2256); the seamless one at 1500
      // moves by 4 to 1760.
      {"a seamless cell when no preferred one fits", 256, 3000, 2000, 1, 0, 1, 4, 1760},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayerBreakChoice choice{};
    ASSERT_TRUE(quarn::burner::ChooseLayerBreak(cells.data(), static_cast<std::uint32_t>(cells.size()), c.videoTs,
                                                c.image, c.capacity, &choice));
    EXPECT_EQ(choice.found, c.found);
    EXPECT_EQ(choice.fitsOneLayer, c.fitsOneLayer);
    if (c.found == 0) continue;
    EXPECT_EQ(choice.candidate, c.candidate);
    EXPECT_EQ(choice.shift, c.shift);
    EXPECT_EQ(choice.breakSector, c.breakSector);
    EXPECT_EQ(choice.breakSector % 16, 0);
    EXPECT_EQ(choice.layer1Sectors, c.image + c.shift - c.breakSector);
    EXPECT_LE(choice.layer1Sectors, choice.breakSector);
    EXPECT_LE(choice.breakSector, c.capacity);
  }
  LayerBreakChoice none{};
  EXPECT_FALSE(quarn::burner::ChooseLayerBreak(cells.data(), 4, 0, 0, 0, nullptr));
  EXPECT_FALSE(quarn::burner::ChooseLayerBreak(nullptr, 4, 0, 0, 0, &none));
}

// On a real folder every title's cells start its chain, lie inside its title
// set's title video, and follow each other.
TEST(LayerBreakTest, RealFoldersGiveEveryTitleItsCells) {
  std::string why;
  const std::filesystem::path folder = testsupport::SampleFolder("pal-menu", &why);
  if (folder.empty()) GTEST_SKIP() << "real DVD-Video samples skipped: " << why;
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
  const std::vector<LayerBreakCandidate> candidates = CandidatesOf(dvd.get());
  ASSERT_FALSE(candidates.empty());
  std::int32_t title = 0;
  for (const LayerBreakCandidate& c : candidates) {
    SCOPED_TRACE("title " + std::to_string(c.title) + " cell " + std::to_string(c.cell));
    char video[16];
    std::snprintf(video, sizeof video, "VTS_%02d_1.VOB", c.titleSet);
    const std::int64_t start = StartOf(dvd.get(), video);
    EXPECT_GE(c.sector, start);
    if (c.title != title) {
      EXPECT_NE(c.flags & quarn::burner::kCellStartsChain, 0u);
      EXPECT_EQ(c.startMilliseconds, 0);
      title = c.title;
    }
    EXPECT_EQ(c.usable, 1);  // dvdauthor writes neither angle blocks nor interleaved cells here
  }
  EXPECT_EQ(title, 3);  // the sample's three titles
}

}  // namespace
