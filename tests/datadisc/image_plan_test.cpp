// The placement rules of the image plan (datadisc/writer/ImagePlan.h), as tables on
// the plan itself: no image is written and no source is read, so the trees
// name sources that do not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datadisc/writer/ImagePlan.h"
#include "datadisc/writer/Iso9660Writer.h"
#include "datadisc/writer/UdfWriter.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Sector.h"

namespace {

using quarn::burner::kSectorSize;
using quarn::datadisc::DataRun;
using quarn::datadisc::ImageFailure;
using quarn::datadisc::ImageNode;
using quarn::datadisc::ImagePlan;
using quarn::datadisc::PlannedEntry;
using quarn::datadisc::PlannedFolder;

// Builds image plans from small in-memory trees and compares the sector numbers they hand out with
// distances worked out by hand. Nearly all the tests go the same way: build a tree with File and
// ImageNode::Folder, plan it, run ExpectRunsInOrder for the rules that hold for any layout, then
// look up single files through FileSectors. Expected positions are relative to another file, to
// MetadataSectors or to a 16-sector block, so they survive a change in the size of the file system
// structures. The remaining cases expect the ImagePlan constructor itself to throw ImageFailure.
constexpr std::int64_t kTimestamp = 1700000000;
// UDF looks for an anchor descriptor at this fixed sector, so neither file data nor an ISO 9660
// directory may cover it.
constexpr std::uint32_t kAnchor = 256;

// The size is whole sectors plus extraBytes, so a file that ends partway into a sector can be
// made: File("a", 1, 1) is one byte over a sector and takes two in the plan.
ImageNode File(const std::string& name, std::uint64_t sectors, std::uint64_t extraBytes = 0) {
  return ImageNode::DiskFile(name, "/nowhere/" + name, sectors * kSectorSize + extraBytes);
}

// The first sector of every file run, by tree path.
std::map<std::string, std::uint32_t> FileSectors(const ImagePlan& plan) {
  std::map<std::string, std::uint32_t> sectors;
  for (const DataRun& run : plan.Runs()) {
    // Zeroed runs are fillers or padding and belong to no file. Leaving them out means the size of
    // the map is the number of files placed, which the callers compare with their tables.
    if (!run.zero) sectors[run.Path()] = run.sector;
  }
  return sectors;
}

// Runs never overlap, come in sector order, and leave the anchors alone.
void ExpectRunsInOrder(const ImagePlan& plan) {
  // Tracks the first sector still free. It starts right after the metadata, so the first run is
  // also checked not to overlap the file system structures.
  std::uint32_t next = plan.MetadataSectors();
  for (const DataRun& run : plan.Runs()) {
    // Not an equality: a gap is allowed, since a run that would cover sector 256 has to begin
    // beyond it.
    EXPECT_GE(run.sector, next) << run.Path();
    EXPECT_GT(run.sectors, 0u) << run.Path();
    EXPECT_FALSE(run.sector <= kAnchor && kAnchor < run.sector + run.sectors) << run.Path() << " covers sector 256";
    next = run.sector + run.sectors;
  }
  // With a last run at sector 300 of 5 sectors, next is 305 and the total must be 306: one further
  // sector and nothing else.
  EXPECT_EQ(plan.TotalSectors(), next + 1) << "the closing anchor follows the last run";
}

TEST(ImagePlanTest, FilesLieBackToBackInChildOrderWithVideoTsFirst) {
  struct Case {
    const char* label;
    ImageNode root;
    // Tree paths in image order, each with its distance in sectors from the first.
    std::vector<std::pair<std::string, std::uint32_t>> expected;
  };
  // Each distance is the sum of the rounded-up sizes before it. In the last case a is one sector
  // and 10 bytes, so it takes 2; the filler adds 3, which puts b at 5; b's 2 and the next filler's
  // 1 put c at 8.
  const std::vector<Case> cases = {
      {"one folder, child order not name order",
       ImageNode::Folder("", {File("b", 2), File("a", 1, 1), File("c", 3)}),
       {{"/b", 0}, {"/a", 2}, {"/c", 4}}},
      {"a folder's files before its subfolders', which follow in child order",
       ImageNode::Folder(
           "", {ImageNode::Folder("Z", {File("z1", 1)}), File("r1", 2),
                ImageNode::Folder("A", {File("a1", 1), ImageNode::Folder("D", {File("d1", 4)}), File("a2", 1)}),
                File("r2", 1)}),
       {{"/r1", 0}, {"/r2", 2}, {"/Z/z1", 3}, {"/A/a1", 4}, {"/A/a2", 5}, {"/A/D/d1", 6}}},
      {"VIDEO_TS first, wherever it stands among the root's children",
       ImageNode::Folder("", {File("notes.txt", 1), ImageNode::Folder("AUDIO_TS"),
                              ImageNode::Folder("VIDEO_TS", {File("VTS_01_0.IFO", 5), File("VTS_01_1.VOB", 7),
                                                             File("VTS_01_0.BUP", 5)})}),
       {{"/VIDEO_TS/VTS_01_0.IFO", 0},
        {"/VIDEO_TS/VTS_01_1.VOB", 5},
        {"/VIDEO_TS/VTS_01_0.BUP", 12},
        {"/notes.txt", 17}}},
      {"a VIDEO_TS below the root is an ordinary folder",
       ImageNode::Folder("", {ImageNode::Folder("X", {ImageNode::Folder("VIDEO_TS", {File("v", 1)})}), File("r", 1)}),
       {{"/r", 0}, {"/X/VIDEO_TS/v", 1}}},
      {"a lower-case video_ts is an ordinary folder",
       ImageNode::Folder("", {File("r", 1), ImageNode::Folder("video_ts", {File("v", 1)})}),
       {{"/r", 0}, {"/video_ts/v", 1}}},
      {"fillers take whole sectors after their sibling",
       ImageNode::Folder("",
                         {File("a", 1, 10), ImageNode::Filler(3), File("b", 2), ImageNode::Filler(1), File("c", 1)}),
       {{"/a", 0}, {"/b", 5}, {"/c", 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ImagePlan plan(c.root, "LABEL", kTimestamp);
    ExpectRunsInOrder(plan);
    const std::map<std::string, std::uint32_t> sectors = FileSectors(plan);
    // Has to stop the test on a mismatch: the loops below use at() and index inImageOrder by
    // position in the expected table.
    ASSERT_EQ(sectors.size(), c.expected.size());
    const std::uint32_t first = sectors.at(c.expected.front().first);
    // Nothing but VIDEO_TS alignment (none of these trees has a VIDEO_TS.IFO) comes before the first file.
    EXPECT_EQ(first, plan.MetadataSectors());
    for (const auto& [path, distance] : c.expected) EXPECT_EQ(sectors.at(path), first + distance) << path;
    // Collected in the order of Runs() rather than by path, because the map from FileSectors sorts
    // by name and has lost the plan's own order. The loop below then shows that run i is the i-th
    // expected file.
    std::vector<std::uint32_t> inImageOrder;
    for (const DataRun& run : plan.Runs()) {
      if (!run.zero) inImageOrder.push_back(run.sector);
    }
    EXPECT_TRUE(std::is_sorted(inImageOrder.begin(), inImageOrder.end()));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(inImageOrder[i], sectors.at(c.expected[i].first)) << "run " << i;
    }
  }
}

TEST(ImagePlanTest, FillersAreZeroedSectorsInNoDirectory) {
  struct Case {
    std::uint64_t fillerBytes;
    std::uint32_t sectors;  // what the filler takes: size / kSectorSize, rounded down
  };
  // A filler rounds down where a file rounds up: three sectors and 100 bytes take 3, and 100 bytes
  // alone take 0, in which case there must be no run at all rather than an empty one.
  const std::vector<Case> cases = {{kSectorSize, 1}, {5 * kSectorSize, 5}, {3 * kSectorSize + 100, 3}, {100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fillerBytes);
    // Filler() counts in whole sectors, so the byte size is set afterwards to reach sizes that are
    // not a multiple of a sector.
    ImageNode filler = ImageNode::Filler(0);
    filler.size = c.fillerBytes;
    const ImageNode root = ImageNode::Folder(
        "", {ImageNode::Folder("VIDEO_TS", {File("VTS_01_0.IFO", 2), filler, File("VTS_01_0.BUP", 2)})});
    const ImagePlan plan(root, "", kTimestamp);
    ExpectRunsInOrder(plan);
    std::vector<const DataRun*> fillers;
    for (const DataRun& run : plan.Runs()) {
      // The node tells the two kinds of zeroed run apart: a filler points to its tree node, while
      // alignment padding has none.
      if (run.zero && run.node != nullptr) fillers.push_back(&run);
    }
    ASSERT_EQ(fillers.size(), c.sectors > 0 ? 1u : 0u);
    const std::map<std::string, std::uint32_t> sectors = FileSectors(plan);
    const std::uint32_t ifo = sectors.at("/VIDEO_TS/VTS_01_0.IFO");
    // The BUP follows the IFO's 2 sectors and the filler: with a filler of 5 it lies 7 sectors
    // after the IFO, with one of 100 bytes only 2.
    EXPECT_EQ(sectors.at("/VIDEO_TS/VTS_01_0.BUP"), ifo + 2 + c.sectors);
    if (c.sectors > 0) {
      EXPECT_EQ(fillers[0]->node->kind, ImageNode::Kind::kFiller);
      EXPECT_EQ(fillers[0]->sector, ifo + 2);
      EXPECT_EQ(fillers[0]->sectors, c.sectors);
    }
    // Only the two files are recorded in VIDEO_TS, by every file system.
    const PlannedFolder& videoTs = plan.Folders()[1];
    ASSERT_EQ(videoTs.path, "/VIDEO_TS");
    ASSERT_EQ(videoTs.entries.size(), 2u);
    for (const PlannedEntry& entry : videoTs.entries) EXPECT_EQ(entry.node->kind, ImageNode::Kind::kFile);
  }
}

TEST(ImagePlanTest, VideoTsMovesSoThatIfoAndBupDoNotShareABlock) {
  struct Case {
    const char* label;
    std::vector<ImageNode> videoTs;
    std::uint32_t ifoInBlock;  // the sector of VIDEO_TS.IFO modulo 16
    std::int64_t bupAfterIfo;  // sectors from VIDEO_TS.IFO to VIDEO_TS.BUP; -1: no BUP
  };
  // When the BUP starts fewer than 16 sectors after the IFO, the IFO goes to 16 minus that
  // distance, so the BUP opens the next block: 6 apart gives 10, and 10 + 6 = 16. From 16 sectors
  // on, or without a BUP, the IFO simply starts a block. The subfolder's 40 sectors do not count
  // because its files come after all of VIDEO_TS's own, leaving the distance at the IFO's 4.
  const std::vector<Case> cases = {
      {"IFO and BUP adjacent", {File("VIDEO_TS.IFO", 1), File("VIDEO_TS.BUP", 1)}, 15, 1},
      {"a menu between them", {File("VIDEO_TS.IFO", 2), File("VIDEO_TS.VOB", 4), File("VIDEO_TS.BUP", 2)}, 10, 6},
      {"a filler between them", {File("VIDEO_TS.IFO", 3), ImageNode::Filler(6), File("VIDEO_TS.BUP", 3)}, 7, 9},
      {"a subfolder between them counts nothing",
       {File("VIDEO_TS.IFO", 4), ImageNode::Folder("SUB", {File("x", 40)}), File("VIDEO_TS.BUP", 4)},
       12,
       4},
      {"sixteen sectors apart: the IFO starts a block",
       {File("VIDEO_TS.IFO", 6), File("VIDEO_TS.VOB", 10), File("VIDEO_TS.BUP", 6)},
       0,
       16},
      {"no BUP: the IFO starts a block", {File("VIDEO_TS.IFO", 6), File("VTS_01_0.IFO", 6)}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ImageNode root = ImageNode::Folder("", {File("before", 1), ImageNode::Folder("VIDEO_TS", c.videoTs)});
    const ImagePlan plan(root, "", kTimestamp);
    ExpectRunsInOrder(plan);
    const std::map<std::string, std::uint32_t> sectors = FileSectors(plan);
    const std::uint32_t ifo = sectors.at("/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(ifo % 16, c.ifoInBlock);
    // At most 15 zeroed sectors move the folder, and they are the first run.
    EXPECT_GE(ifo, plan.MetadataSectors());
    EXPECT_LT(ifo - plan.MetadataSectors(), 16u);
    // Padding exists only if the metadata did not already end at the wanted place in a block.
    // Without this condition the first run would be the IFO itself and the checks on the padding
    // would fail.
    if (ifo > plan.MetadataSectors()) {
      const DataRun& padding = plan.Runs().front();
      EXPECT_TRUE(padding.zero);
      EXPECT_EQ(padding.node, nullptr);
      EXPECT_EQ(padding.sector, plan.MetadataSectors());
      EXPECT_EQ(padding.sector + padding.sectors, ifo);
    }
    if (c.bupAfterIfo >= 0) {
      const std::uint32_t bup = sectors.at("/VIDEO_TS/VIDEO_TS.BUP");
      EXPECT_EQ(bup - ifo, static_cast<std::uint32_t>(c.bupAfterIfo)) << "distances inside VIDEO_TS stay";
      // Dividing by 16 gives the block number, so this compares the blocks in which the two files
      // start.
      EXPECT_NE(ifo / 16, bup / 16);
    }
  }
}

TEST(ImagePlanTest, NoAlignmentUnlessVideoTsIfoIsTheFirstFile) {
  // In the second folder VIDEO_TS.IFO is the first file, but a filler stands before it, and that
  // is enough to turn the alignment off.
  const std::vector<std::vector<ImageNode>> folders = {
      {File("VTS_01_0.IFO", 1), File("VIDEO_TS.IFO", 1), File("VIDEO_TS.BUP", 1)},
      {ImageNode::Filler(2), File("VIDEO_TS.IFO", 1), File("VIDEO_TS.BUP", 1)},
  };
  for (const std::vector<ImageNode>& videoTs : folders) {
    const ImagePlan plan(ImageNode::Folder("", {ImageNode::Folder("VIDEO_TS", videoTs)}), "", kTimestamp);
    ExpectRunsInOrder(plan);
    ASSERT_FALSE(plan.Runs().empty());
    EXPECT_EQ(plan.Runs().front().sector, plan.MetadataSectors());
    // The filler's run is zeroed as well, so run.zero could not tell it from padding; only a
    // missing node marks padding.
    EXPECT_NE(plan.Runs().front().node, nullptr) << "no padding run";
  }
}

TEST(ImagePlanTest, StructuresStayClearOfTheAnchorAtSector256) {
  // Folders enough that the ISO 9660 directories (two sectors each, one per
  // side) run past sector 256.
  struct Case {
    std::size_t folders;
    bool isoPastAnchor;
  };
  // 150 folders need at least 300 directory sectors over the two sides, which must pass 256; 4
  // folders stay well below it.
  for (const Case c : {Case{4, false}, Case{150, true}, Case{400, true}}) {
    SCOPED_TRACE(c.folders);
    std::vector<ImageNode> children;
    for (std::size_t i = 0; i < c.folders; ++i) {
      children.push_back(ImageNode::Folder("F" + std::to_string(i), {File("f", 1)}));
    }
    const ImagePlan plan(ImageNode::Folder("", children), "", kTimestamp);
    ExpectRunsInOrder(plan);
    // Ends up one past the highest directory sector of either side, the first sector free for what
    // follows.
    std::uint32_t lastIso = 0;
    for (std::size_t folder = 0; folder < plan.Folders().size(); ++folder) {
      for (bool joliet : {false, true}) {
        const auto& directory = plan.Iso().DirectoryOf(static_cast<int>(folder), joliet);
        const std::uint32_t sectors = directory.length / kSectorSize;
        EXPECT_FALSE(directory.sector <= kAnchor && kAnchor < directory.sector + sectors) << folder;
        lastIso = std::max(lastIso, directory.sector + sectors);
      }
    }
    EXPECT_EQ(lastIso > kAnchor, c.isoPastAnchor);
    // The UDF partition follows the ISO 9660 structures and never starts before 257.
    EXPECT_EQ(plan.Udf().PartitionStart(), std::max(lastIso, kAnchor + 1));
    // FileEntryBlock counts from the start of the partition, so the start is added to get an image
    // sector. The entry must lie no later than the end of the metadata, or file data could
    // overwrite it.
    EXPECT_LE(plan.Udf().PartitionStart() + plan.Udf().FileEntryBlock(0, 0), plan.MetadataSectors());
  }
}

TEST(ImagePlanTest, ARequestedShiftMovesVideoTsThatMuchLaterOrIsRefused) {
  struct Case {
    const char* label;
    std::vector<ImageNode> videoTs;
    std::int64_t shift;
    bool refused;  // the shift would join VIDEO_TS.IFO and VIDEO_TS.BUP in one block
  };
  // The shift is added to the aligned position. Six sectors apart, the IFO stands at 10 in its
  // block and the BUP at 16: a shift of 5 gives 15 and 21, still two blocks, while 6 gives 16 and
  // 22, both in the second block. At 16 sectors or more no shift can join them.
  const std::vector<Case> cases = {
      {"IFO and BUP adjacent: no shift keeps them apart", {File("VIDEO_TS.IFO", 1), File("VIDEO_TS.BUP", 1)}, 0, false},
      {"IFO and BUP adjacent: one sector joins them", {File("VIDEO_TS.IFO", 1), File("VIDEO_TS.BUP", 1)}, 1, true},
      {"six sectors apart: five still keep them apart",
       {File("VIDEO_TS.IFO", 2), File("VIDEO_TS.VOB", 4), File("VIDEO_TS.BUP", 2)},
       5,
       false},
      {"six sectors apart: six join them",
       {File("VIDEO_TS.IFO", 2), File("VIDEO_TS.VOB", 4), File("VIDEO_TS.BUP", 2)},
       6,
       true},
      {"sixteen sectors apart: any shift",
       {File("VIDEO_TS.IFO", 6), File("VIDEO_TS.VOB", 10), File("VIDEO_TS.BUP", 6)},
       15,
       false},
      {"no BUP: any shift", {File("VIDEO_TS.IFO", 6), File("VTS_01_0.IFO", 6)}, 9, false},
      {"VIDEO_TS.IFO not first: the first file moves", {File("VTS_01_0.IFO", 1), File("VIDEO_TS.IFO", 1)}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ImageNode root = ImageNode::Folder("", {File("before", 1), ImageNode::Folder("VIDEO_TS", c.videoTs)});
    // Planned outside the try block, so a failure of the plain layout is not mistaken for the
    // refusal a case expects.
    const ImagePlan unshifted(root, "", kTimestamp);
    const std::string first = "/VIDEO_TS/" + c.videoTs.front().name;
    try {
      const ImagePlan plan(root, "", kTimestamp, false, c.shift);
      EXPECT_FALSE(c.refused) << "planned a shift of " << c.shift;
      ExpectRunsInOrder(plan);
      const std::map<std::string, std::uint32_t> before = FileSectors(unshifted);
      for (const auto& [path, sector] : FileSectors(plan)) {
        // This includes the file "before": although it is the first child of the root, it is
        // placed after VIDEO_TS and so moves by the same amount.
        EXPECT_EQ(sector, before.at(path) + c.shift) << path << ": everything after the shift moves with VIDEO_TS";
      }
      EXPECT_EQ(plan.TotalSectors(), unshifted.TotalSectors() + c.shift);
      const std::map<std::string, std::uint32_t> sectors = FileSectors(plan);
      if (sectors.count("/VIDEO_TS/VIDEO_TS.BUP") != 0) {
        EXPECT_NE(sectors.at("/VIDEO_TS/VIDEO_TS.IFO") / 16, sectors.at("/VIDEO_TS/VIDEO_TS.BUP") / 16);
      }
      // The shift is zeroed sectors before the first file of VIDEO_TS.
      std::uint32_t zeroed = 0;
      for (const DataRun& run : plan.Runs()) {
        if (!run.zero) break;
        zeroed += run.sectors;
      }
      EXPECT_EQ(sectors.at(first), plan.MetadataSectors() + zeroed);
    } catch (const ImageFailure& failure) {
      EXPECT_TRUE(c.refused) << failure.message;
      EXPECT_EQ(failure.code, quarn::burner::kImageErrorInvalidParameter);
      EXPECT_NE(failure.message.find("VIDEO_TS.IFO and VIDEO_TS.BUP would share a 16-sector block"), std::string::npos)
          << failure.message;
    }
  }
  // The accepted range is 0 to 15. A shift of 16 would bring every file back to the same place
  // within a block.
  for (const std::int64_t shift : {-1, 16}) {
    const ImageNode root = ImageNode::Folder("", {ImageNode::Folder("VIDEO_TS", {File("VIDEO_TS.IFO", 1)})});
    EXPECT_THROW(ImagePlan(root, "", kTimestamp, false, shift), ImageFailure) << shift;
  }
}

TEST(ImagePlanTest, RefusesWhatNoFileSystemCanRecord) {
  struct Case {
    const char* label;
    ImageNode root;
    std::string label8;
    std::uint32_t code;
  };
  // The byte 0xff occurs nowhere in UTF-8. The names clash although one is a file and the other a
  // folder, since both are entries of one directory. 2097152 sectors of 2048 bytes are exactly
  // 2^32 bytes, one more than a 32-bit length can hold.
  const std::vector<Case> cases = {
      {"root is a file", File("x", 1), "", quarn::burner::kImageErrorInvalidParameter},
      {"label not UTF-8", ImageNode::Folder("", {File("x", 1)}), "bad\xff", quarn::burner::kImageErrorInvalidName},
      {"two entries named alike", ImageNode::Folder("", {File("x", 1), ImageNode::Folder("x")}), "",
       quarn::burner::kImageErrorInvalidName},
      {"file of 4 GiB", ImageNode::Folder("", {File("x", 2097152)}), "", quarn::burner::kImageErrorFileTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      const ImagePlan plan(c.root, c.label8, kTimestamp);
      // Reached only if the constructor did not throw; without it a plan that was wrongly accepted
      // would pass unnoticed.
      ADD_FAILURE() << "planned " << plan.TotalSectors() << " sectors";
    } catch (const ImageFailure& failure) {
      EXPECT_EQ(failure.code, c.code) << failure.message;
      EXPECT_FALSE(failure.message.empty());
    }
  }
}

}  // namespace
