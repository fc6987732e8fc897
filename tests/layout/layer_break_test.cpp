// Layer-break candidates: every cell of every title, with what its playback
// information says, and the rule that picks the break of a dual-layer image.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/LayerBreak.h"
#include "support/DvdFolder.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "support/Trees.h"

namespace {

using layouttest::NewDvd;
using quarn::burner::LayerBreakCandidate;
using quarn::burner::LayerBreakChoice;
using quarn::burner::LayerBreakImage;
using quarn::burner::LayerBreakSectorVerdict;
using quarn::burner::LayerBreakVerdict;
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

// A cell at `sector` (from VIDEO_TS.IFO) with `flags`, usable and preferred as
// the library lists cells.
LayerBreakCandidate Cell(std::int64_t sector, std::uint32_t flags) {
  using namespace quarn::burner;
  LayerBreakCandidate cell{};
  cell.sector = sector;
  cell.flags = flags;
  cell.usable = (flags & (kCellInterleaved | kCellInAngleBlock)) == 0 ? 1 : 0;
  cell.preferred = cell.usable != 0 && ((flags & kCellSeamless) == 0 ||
                                        (flags & (kCellStcDiscontinuity | kCellStartsChapter | kCellStartsChain)) != 0)
                       ? 1
                       : 0;
  return cell;
}

TEST(LayerBreakTest, EveryCellGetsItsVerdictWithTheFirstReasonThatHolds) {
  using namespace quarn::burner;
  // VIDEO_TS.IFO at 300 and its backup 3 sectors later: a shift of 3 or more
  // joins them in one block. 3,000 sectors on a layer 0 of 1,700.
  const LayerBreakImage planned{300, 3, 3000, 1700, 1};
  const LayerBreakImage written{300, 3, 3000, 1700, 0};
  LayerBreakCandidate notUsable = Cell(1220, 0);
  notUsable.usable = 0;
  const struct {
    const char* what;
    LayerBreakCandidate cell;
    const LayerBreakImage& image;
    std::int64_t shift, breakSector;
    std::int32_t refusal;
    std::uint32_t pauses;
  } cases[] = {
      // 300 + 1218 = 1518: 2 sectors short of the block at 1520.
      {"not seamless", Cell(1218, 0), planned, 2, 1520, kBreakUsable, kPauseNotSeamless},
      {"seamless", Cell(1234, kCellSeamless), planned, 2, 1536, kBreakUsable, 0},
      {"a chapter and its chain start", Cell(1252, kCellSeamless | kCellStartsChapter | kCellStartsChain), planned, 0,
       1552, kBreakUsable, kPauseStartsChapter | kPauseStartsChain},
      {"the clock starts anew", Cell(1268, kCellSeamless | kCellStcDiscontinuity), planned, 0, 1568, kBreakUsable,
       kPauseStcDiscontinuity},
      {"interleaved", Cell(1300, kCellSeamless | kCellInterleaved), planned, 0, 1600, kBreakInterleaved, 0},
      {"interleaved before an angle block", Cell(1300, kCellInterleaved | kCellInAngleBlock), planned, 0, 1600,
       kBreakInterleaved, kPauseNotSeamless},
      {"in an angle block", Cell(1316, kCellInAngleBlock), planned, 0, 1616, kBreakInAngleBlock, kPauseNotSeamless},
      {"not usable for another reason", notUsable, planned, 0, 1520, kBreakNotUsable, kPauseNotSeamless},
      // 300 + 1245 = 1545: 7 sectors carry VIDEO_TS.IFO into VIDEO_TS.BUP's block.
      {"joins VIDEO_TS.IFO and VIDEO_TS.BUP", Cell(1245, 0), planned, 7, 1552, kBreakJoinsBackup, kPauseNotSeamless},
      {"past layer 0", Cell(1412, 0), planned, 0, 1712, kBreakPastLayer0, kPauseNotSeamless},
      {"layer 1 larger than layer 0", Cell(1092, 0), planned, 0, 1392, kBreakLayer1Larger, kPauseNotSeamless},
      // Written, VIDEO_TS stays: only a cell on a block will do.
      {"written, off a block", Cell(1218, 0), written, 0, 1518, kBreakOffBlock, kPauseNotSeamless},
      {"written, on a block", Cell(1252, 0), written, 0, 1552, kBreakUsable, kPauseNotSeamless},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayerBreakVerdict verdict{};
    std::uint32_t ranking = 99, ranked = 99;
    LayerBreakChoice choice{};
    ASSERT_TRUE(JudgeLayerBreak(&c.cell, 1, &c.image, &verdict, &ranking, &ranked, &choice));
    EXPECT_EQ(verdict.shift, c.shift);
    EXPECT_EQ(verdict.breakSector, c.breakSector);
    EXPECT_EQ(verdict.layer1Sectors, c.image.imageSectors + c.shift - c.breakSector);
    EXPECT_EQ(verdict.refusal, c.refusal);
    EXPECT_EQ(verdict.pauses, c.pauses);
    EXPECT_EQ(ranked, c.refusal == kBreakUsable ? 1u : 0u);
    EXPECT_EQ(choice.found, c.refusal == kBreakUsable ? 1 : 0);
    EXPECT_EQ(choice.fitsOneLayer, 0);
    if (c.refusal != kBreakUsable) continue;
    EXPECT_EQ(ranking, 0u);
    EXPECT_EQ(choice.breakSector, c.breakSector);
    EXPECT_EQ(choice.shift, c.shift);
  }
  const LayerBreakCandidate cell = Cell(1218, 0);
  LayerBreakChoice choice{};
  EXPECT_FALSE(JudgeLayerBreak(&cell, 1, nullptr, nullptr, nullptr, nullptr, &choice));
  EXPECT_FALSE(JudgeLayerBreak(&cell, 1, &planned, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(JudgeLayerBreak(nullptr, 1, &planned, nullptr, nullptr, nullptr, &choice));
  EXPECT_TRUE(JudgeLayerBreak(nullptr, 0, &planned, nullptr, nullptr, nullptr, &choice));
  EXPECT_EQ(choice.found, 0);
}

// The ranking is the rule's order, its first the choice ChooseLayerBreak makes.
TEST(LayerBreakTest, TheRankingPutsPreferredCellsFirstThenTheLargerBreak) {
  using namespace quarn::burner;
  // Breaks 1520 (preferred), 1536 (seamless), 1552 (preferred), 1600 (interleaved),
  // 1568 (seamless), 1520 again (preferred: an equal one stays behind the first).
  const std::vector<LayerBreakCandidate> cells = {Cell(1218, 0),
                                                  Cell(1234, kCellSeamless),
                                                  Cell(1252, kCellSeamless | kCellStartsChapter),
                                                  Cell(1300, kCellInterleaved),
                                                  Cell(1268, kCellSeamless),
                                                  Cell(1220, 0)};
  const LayerBreakImage image{300, -1, 3000, 1700, 1};
  std::vector<std::uint32_t> ranking(cells.size());
  std::uint32_t ranked = 0;
  LayerBreakChoice choice{};
  ASSERT_TRUE(JudgeLayerBreak(cells.data(), static_cast<std::uint32_t>(cells.size()), &image, nullptr, ranking.data(),
                              &ranked, &choice));
  ranking.resize(ranked);
  EXPECT_EQ(ranking, (std::vector<std::uint32_t>{2, 0, 5, 4, 1}));
  EXPECT_EQ(choice.found, 1);
  EXPECT_EQ(choice.candidate, 2u);
  LayerBreakChoice chosen{};
  ASSERT_TRUE(ChooseLayerBreak(cells.data(), static_cast<std::uint32_t>(cells.size()), 300, 3000, 1700, &chosen));
  EXPECT_EQ(chosen.candidate, choice.candidate);
  EXPECT_EQ(chosen.breakSector, choice.breakSector);
  EXPECT_EQ(chosen.shift, choice.shift);
  EXPECT_EQ(chosen.layer1Sectors, choice.layer1Sectors);
}

TEST(LayerBreakTest, AGivenBreakSectorIsJudgedWithTheNearestUsableOnes) {
  using namespace quarn::burner;
  // As written: VIDEO_TS.IFO at 300, 3,000 sectors, layer 0 of 1,700. Usable
  // breaks at 1520, 1536, 1552 and 1568; an interleaved cell at 1600; a cell
  // off a block at 1610.
  const std::vector<LayerBreakCandidate> cells = {Cell(1220, 0), Cell(1236, kCellSeamless),    Cell(1252, 0),
                                                  Cell(1268, 0), Cell(1300, kCellInterleaved), Cell(1310, 0)};
  const LayerBreakImage written{300, -1, 3000, 1700, 0};
  const LayerBreakImage small{300, -1, 3200, 1700, 0};
  const struct {
    const char* what;
    const LayerBreakImage& image;
    std::int64_t sector;
    std::int32_t refusal, cellRefusal;
    std::uint32_t candidate;
    std::vector<std::int64_t> nearest;
  } cases[] = {
      {"a usable cell", written, 1536, kBreakSectorUsable, kBreakUsable, 1, {1536, 1520, 1552}},
      {"not a multiple of 16", written, 1530, kBreakSectorNotOnBlock, kBreakUsable, 0, {1536, 1520, 1552}},
      {"past layer 0", written, 1712, kBreakSectorPastLayer0, kBreakUsable, 0, {1568, 1552, 1536}},
      // 3200 - 1584 = 1616 on layer 1.
      {"layer 1 larger", small, 1584, kBreakSectorLayer1Larger, kBreakUsable, 0, {}},
      {"no cell there", written, 1584, kBreakSectorNoCell, kBreakUsable, 0, {1568, 1552, 1536}},
      {"the cell there is interleaved",
       written,
       1600,
       kBreakSectorCellRefused,
       kBreakInterleaved,
       4,
       {1568, 1552, 1536}},
      // Equally near 1528: 1520 and 1536, in the candidates' order.
      {"equally near ones", written, 1528, kBreakSectorNotOnBlock, kBreakUsable, 0, {1520, 1536, 1552}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayerBreakSectorVerdict verdict{};
    ASSERT_TRUE(
        JudgeLayerBreakSector(cells.data(), static_cast<std::uint32_t>(cells.size()), &c.image, c.sector, &verdict));
    EXPECT_EQ(verdict.refusal, c.refusal);
    EXPECT_EQ(verdict.cellRefusal, c.cellRefusal);
    EXPECT_EQ(verdict.candidate, c.candidate);
    EXPECT_EQ(verdict.shift, 0);
    std::vector<std::int64_t> nearest;
    for (std::uint32_t i = 0; i < verdict.nearestCount; ++i) {
      nearest.push_back(verdict.nearestSectors[i]);
      EXPECT_EQ(c.image.videoTsSector + cells[verdict.nearest[i]].sector, verdict.nearestSectors[i]);
    }
    EXPECT_EQ(nearest, c.nearest);
  }
  // While the image is planned the break's cell may need VIDEO_TS to move:
  // 300 + 1220 = 1520 and 300 + 1310 = 1610, 6 sectors short of 1616.
  const LayerBreakImage planned{300, -1, 3000, 1700, 1};
  LayerBreakSectorVerdict moved{};
  ASSERT_TRUE(JudgeLayerBreakSector(cells.data(), static_cast<std::uint32_t>(cells.size()), &planned, 1616, &moved));
  EXPECT_EQ(moved.refusal, kBreakSectorUsable);
  EXPECT_EQ(moved.candidate, 5u);
  EXPECT_EQ(moved.shift, 6);
  LayerBreakSectorVerdict none{};
  EXPECT_FALSE(JudgeLayerBreakSector(cells.data(), 1, nullptr, 1536, &none));
  EXPECT_FALSE(JudgeLayerBreakSector(cells.data(), 1, &written, 1536, nullptr));
  EXPECT_FALSE(JudgeLayerBreakSector(nullptr, 1, &written, 1536, &none));
}

// The contents of a node of the result tree: a stream node's bytes.
std::string StreamBytes(quarn::burner::IDataFile* node) {
  quarn::burner::IDataStream* stream = node->GetStream();
  if (node->GetSourceKind() != quarn::burner::kSourceKindStream || stream == nullptr) return "(not a stream)";
  void* context = node->GetStreamContext();
  if (!stream->Open(context)) return "(unopened)";
  std::string bytes;
  char buffer[4096];
  std::int32_t n = 0;
  while ((n = stream->Read(buffer, sizeof buffer, context)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  stream->Close(context);
  return bytes;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A title set with one chain of two cells: not seamless, then seamless.
DiscShape TwoCells() {
  DiscShape disc;
  testsupport::PgcSpec chain;
  chain.cellCount = 2;
  chain.programCount = 1;
  chain.cellCategories = {0x00, 0x08};
  chain.cellStarts = {0, 10};
  disc.titleSets[0].ifo.chains = {chain};
  disc.titleSets[0].ifo.pttTitles = {{testsupport::PttChapter{1, 1}}};
  return disc;
}

std::vector<std::int64_t> CategoryBytesOf(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetLayerBreakCellCategoryBytes(dvd, nullptr, 0, &count));
  std::vector<std::int64_t> offsets(count);
  quarn::burner::GetLayerBreakCellCategoryBytes(dvd, offsets.data(), count, &count);
  return offsets;
}

// The folder's files stay as they are; the result tree's two nodes read the
// copies with the flag cleared, and nothing else changed.
TEST(LayerBreakTest, ClearingTheSeamlessFlagChangesTheResultTreeAndNotTheFolder) {
  using namespace quarn::burner;
  testsupport::DiscFiles files = testsupport::MakeDiscFiles(TwoCells());
  testsupport::TempDir temp;
  const std::filesystem::path folder = testsupport::WriteDiscFolder(files, temp / "disc");
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
  const std::vector<std::int64_t> offsets = CategoryBytesOf(dvd.get());
  ASSERT_EQ(offsets.size(), 2u);
  NodeRef root;
  ASSERT_TRUE(dvd->GetResultTree(root.Receive()));

  SeamlessFlagResult result{};
  ASSERT_TRUE(ClearLayerBreakSeamlessFlag(root.get(), 1, offsets[1], &result));
  EXPECT_EQ(result.outcome, kSeamlessFlagCleared);
  EXPECT_EQ(result.failure, kSeamlessFlagNoFailure);
  for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
    SCOPED_TRACE(name);
    std::string expected = FileBytes(folder / "VIDEO_TS" / name);
    ASSERT_EQ(expected, testsupport::FindDiscFile(files, name)->bytes) << "the folder's file is unchanged";
    ASSERT_EQ(static_cast<std::uint8_t>(expected[static_cast<std::size_t>(offsets[1])]), 0x08);
    expected[static_cast<std::size_t>(offsets[1])] = 0x00;
    NodeRef node = testsupport::Find(root.get(), std::string("/VIDEO_TS/") + name);
    ASSERT_TRUE(node);
    EXPECT_EQ(StreamBytes(node.get()), expected);
  }
  // Once clear, the flag stays clear; the cell that was not seamless needs nothing.
  ASSERT_TRUE(ClearLayerBreakSeamlessFlag(root.get(), 1, offsets[1], &result));
  EXPECT_EQ(result.outcome, kSeamlessFlagAlreadyClear);
  ASSERT_TRUE(ClearLayerBreakSeamlessFlag(root.get(), 1, offsets[0], &result));
  EXPECT_EQ(result.outcome, kSeamlessFlagAlreadyClear);
  EXPECT_FALSE(ClearLayerBreakSeamlessFlag(nullptr, 1, offsets[1], &result));
  EXPECT_FALSE(ClearLayerBreakSeamlessFlag(root.get(), 1, offsets[1], nullptr));
}

// The modified copies start from the bytes the disc was laid out from, not
// from what the folder's files hold by now: other bytes there would move the
// title files, and the image writer would not compare the copies with them.
TEST(LayerBreakTest, ClearingTheSeamlessFlagStartsFromTheBytesLaidOut) {
  using namespace quarn::burner;
  testsupport::DiscFiles files = testsupport::MakeDiscFiles(TwoCells());
  testsupport::TempDir temp;
  const std::filesystem::path folder = testsupport::WriteDiscFolder(files, temp / "disc");
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
  const std::vector<std::int64_t> offsets = CategoryBytesOf(dvd.get());
  ASSERT_EQ(offsets.size(), 2u);
  NodeRef root;
  ASSERT_TRUE(dvd->GetResultTree(root.Receive()));
  for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
    // The first sector of the title files, one further on.
    std::string changed = testsupport::FindDiscFile(files, name)->bytes;
    changed[0xC7] = static_cast<char>(changed[0xC7] + 1);
    std::ofstream(folder / "VIDEO_TS" / name, std::ios::binary) << changed;
  }

  SeamlessFlagResult result{};
  ASSERT_TRUE(ClearLayerBreakSeamlessFlag(root.get(), 1, offsets[1], &result));
  EXPECT_EQ(result.outcome, kSeamlessFlagCleared);
  for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
    SCOPED_TRACE(name);
    std::string expected = testsupport::FindDiscFile(files, name)->bytes;
    expected[static_cast<std::size_t>(offsets[1])] = 0x00;
    NodeRef node = testsupport::Find(root.get(), std::string("/VIDEO_TS/") + name);
    ASSERT_TRUE(node);
    EXPECT_EQ(StreamBytes(node.get()), expected);
  }
}

TEST(LayerBreakTest, ClearingTheSeamlessFlagFailsWithoutChangingAnything) {
  using namespace quarn::burner;
  testsupport::DiscFiles files = testsupport::MakeDiscFiles(TwoCells());
  auto dvd = NewDvd();
  NodeRef built = testsupport::MakeDiscTree(files);
  ASSERT_TRUE(dvd->BuildFromTree(built.get()));
  const std::vector<std::int64_t> offsets = CategoryBytesOf(dvd.get());
  ASSERT_EQ(offsets.size(), 2u);
  const std::int64_t at = offsets[1];
  const std::int64_t size = static_cast<std::int64_t>(testsupport::FindDiscFile(files, "VTS_01_0.IFO")->bytes.size());
  const struct {
    const char* what;
    const char* drop;    // a file taken out of the tree; "" for none
    std::int64_t bupAt;  // a byte of the BUP set to 0x0F; -1 for none
    std::int32_t titleSet;
    std::int64_t categoryByte;
    std::int32_t failure, file;
  } cases[] = {
      {"no backup", "VTS_01_0.BUP", -1, 1, at, kSeamlessFlagUnreadable, 1},
      {"no information file", "VTS_01_0.IFO", -1, 1, at, kSeamlessFlagUnreadable, 0},
      {"no such title set", "", -1, 2, at, kSeamlessFlagUnreadable, 0},
      {"past the end", "", -1, 1, size, kSeamlessFlagTooShort, 0},
      {"before the start", "", -1, 1, -1, kSeamlessFlagTooShort, 0},
      {"the copies differ", "", at, 1, at, kSeamlessFlagCopiesDiffer, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::DiscFiles edited = files;
    if (*c.drop != '\0') {
      ASSERT_TRUE(testsupport::RemoveDiscFile(edited, c.drop));
    }
    if (c.bupAt >= 0)
      testsupport::FindDiscFile(edited, "VTS_01_0.BUP")->bytes[static_cast<std::size_t>(c.bupAt)] = 0x0F;
    // The flag works on whatever tree it is handed, as the result tree's nodes are.
    NodeRef tree = testsupport::MakeDiscTree(edited);
    const std::string before = testsupport::DescribeTree(tree.get());
    SeamlessFlagResult result{};
    ASSERT_TRUE(ClearLayerBreakSeamlessFlag(tree.get(), c.titleSet, c.categoryByte, &result));
    EXPECT_EQ(result.outcome, kSeamlessFlagFailed);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.file, c.file);
    EXPECT_EQ(testsupport::DescribeTree(tree.get()), before);
    if (*c.drop == '\0') {
      NodeRef ifo = testsupport::Find(tree.get(), "/VIDEO_TS/VTS_01_0.IFO");
      EXPECT_EQ(StreamBytes(ifo.get()), testsupport::FindDiscFile(edited, "VTS_01_0.IFO")->bytes);
    }
  }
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
