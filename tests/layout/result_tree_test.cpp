// The build steps: records of the copied tree, filler sectors and the rebuilt
// result tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datadisc/tree/DataFile.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/Library.h"
#include "support/Trees.h"

using quarn::burner::IDataFile;
using testsupport::AddChild;
using testsupport::DescribeTree;
using testsupport::Find;
using testsupport::MakeDiskFile;
using testsupport::MakeFolder;
using testsupport::MemoryStream;
using testsupport::NodeRef;

namespace {

// A VideoDVD driven step by step, as BuildLayout drives it, with the layout's
// SetFiller calls made by the test.
class BuildStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nodesBefore_ = quarn::datadisc::LiveNodeCount();
    dvd_ = static_cast<VideoDVD*>(quarn::burner::Library::CreateVideoDVD());
  }
  void TearDown() override {
    dvd_->Release();
    tree_ = NodeRef();
    EXPECT_EQ(quarn::datadisc::LiveNodeCount(), nodesBefore_);
  }

  // Copies, sorts and rebuilds `tree` as the first steps of a build do.
  void Copy(NodeRef tree) {
    tree_ = std::move(tree);
    ASSERT_TRUE(dvd_->CollectNodes(tree_.get()));
    dvd_->SortRecords();
    dvd_->RebuildChildren(const_cast<FileRecord&>(dvd_->records().front()));
  }
  // The node of the copied tree at `path` (no reference kept: the tree holds it).
  IDataFile* Copied(const std::string& path) {
    NodeRef node = Find(root(), path);
    EXPECT_TRUE(node) << path;
    return node.get();
  }
  IDataFile* root() { return dvd_->records().front().node; }
  // The second rebuild, with filler nodes.
  void RebuildWithFillers() {
    dvd_->ClearChildren();
    dvd_->RebuildChildren(const_cast<FileRecord&>(dvd_->records().front()));
  }

  VideoDVD* dvd_ = nullptr;
  NodeRef tree_;

 private:
  std::int64_t nodesBefore_ = 0;
};

TEST_F(BuildStepsTest, RecordsHoldDepthParentAndWalkOrder) {
  tree_ = testsupport::MakeStreamTree(
      {{"VIDEO_TS/VIDEO_TS.BUP", "b"}, {"VIDEO_TS/VIDEO_TS.IFO", "i"}, {"EXTRA/deeper/file", "f"}, {"top.txt", "t"}});
  ASSERT_TRUE(dvd_->CollectNodes(tree_.get()));
  const std::vector<FileRecord>& records = dvd_->records();
  struct Expected {
    const char* name;
    int depth;
    int parentIndex;  // -1: no parent
  };
  // A folder's record follows the records of everything inside it.
  const Expected expected[] = {{"root", 0, -1}, {"VIDEO_TS.BUP", 2, 3}, {"VIDEO_TS.IFO", 2, 3}, {"VIDEO_TS", 1, 0},
                               {"file", 3, 5},  {"deeper", 2, 6},       {"EXTRA", 1, 0},        {"top.txt", 1, 0}};
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(records[i].node->GetName(), expected[i].name);
    EXPECT_EQ(records[i].depth, expected[i].depth);
    EXPECT_EQ(records[i].parent, expected[i].parentIndex < 0 ? nullptr : records[expected[i].parentIndex].node);
    EXPECT_EQ(records[i].orderKey, 0);
    EXPECT_EQ(records[i].fillerSectors, 0);
    EXPECT_EQ(records[i].node->GetRefCount(), 1);  // the record's own, children not attached yet
    EXPECT_EQ(records[i].node->GetChildren()->Count(), 0);
  }

  dvd_->SortRecords();
  EXPECT_STREQ(records.front().node->GetName(), "root");
  EXPECT_EQ(records.front().orderKey, 30000);
  for (std::size_t i = 1; i < records.size(); ++i) EXPECT_GE(records[i - 1].orderKey, records[i].orderKey);
}

TEST_F(BuildStepsTest, FillersFollowTheirFilesInTheResultTree) {
  Copy(testsupport::MakeStreamTree({{"VIDEO_TS/VTS_01_0.IFO", "1i"},
                                    {"VIDEO_TS/VIDEO_TS.BUP", "mb"},
                                    {"VIDEO_TS/VIDEO_TS.VOB", "mv"},
                                    {"VIDEO_TS/VIDEO_TS.IFO", "m"},
                                    {"VIDEO_TS/VTS_01_1.VOB", "11"}}));
  EXPECT_FALSE(dvd_->HasFiller());
  dvd_->SetFiller(Copied("/VIDEO_TS/VIDEO_TS.IFO"), 0);
  dvd_->SetFiller(Copied("/VIDEO_TS/VIDEO_TS.VOB"), 8);
  dvd_->SetFiller(Copied("/VIDEO_TS/VTS_01_1.VOB"), 99);
  dvd_->SetFiller(Copied("/VIDEO_TS/VTS_01_1.VOB"), 3);  // a later count replaces an earlier one
  EXPECT_TRUE(dvd_->HasFiller());
  RebuildWithFillers();
  EXPECT_EQ(DescribeTree(root()),
            "root[VIDEO_TS[VIDEO_TS.IFO VIDEO_TS.VOB <filler 8> VIDEO_TS.BUP VTS_01_0.IFO VTS_01_1.VOB <filler 3>]]");

  NodeRef filler = NodeRef::Adopt(Copied("/VIDEO_TS")->GetChildren()->GetAt(2));
  ASSERT_TRUE(filler);
  EXPECT_EQ(filler->GetSourceKind(), 3);
  EXPECT_FALSE(filler->IsFolder());
  EXPECT_STREQ(filler->GetName(), "");
  EXPECT_EQ(filler->GetSize(), 8 * 2048);
  EXPECT_EQ(filler->GetRefCount(), 2);  // the list's and this test's: the object keeps none
}

TEST_F(BuildStepsTest, FillerGoesToTheVeryNodeAmongNodesOnOneFile) {
  // Two files on one source path: a filler meant for the backup must not land
  // after the information file.
  NodeRef tree = MakeFolder("root");
  NodeRef videoTs = MakeFolder("VIDEO_TS");
  AddChild(tree.get(), videoTs.get());
  for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO"}) {
    NodeRef file = MakeDiskFile(name, "/discs/shared.ifo");
    AddChild(videoTs.get(), file.get());
  }
  Copy(tree);
  dvd_->SetFiller(Copied("/VIDEO_TS/VIDEO_TS.BUP"), 5);
  RebuildWithFillers();
  EXPECT_EQ(DescribeTree(root()), "root[VIDEO_TS[VIDEO_TS.IFO VIDEO_TS.BUP <filler 5> VTS_01_0.IFO]]");
}

TEST_F(BuildStepsTest, FillerGoesToTheVeryNodeAmongStreamBackedNodes) {
  // Every stream-backed node has an empty source path, the root's copy included;
  // the filler must follow the file it was meant for, not the root.
  Copy(testsupport::MakeStreamTree({{"VIDEO_TS/VIDEO_TS.IFO", "m"},
                                    {"VIDEO_TS/VIDEO_TS.BUP", "mb"},
                                    {"VIDEO_TS/VTS_01_0.IFO", "1i"},
                                    {"VIDEO_TS/VTS_01_1.VOB", "11"}}));
  dvd_->SetFiller(Copied("/VIDEO_TS/VTS_01_1.VOB"), 4);
  dvd_->SetFiller(Copied("/VIDEO_TS/VIDEO_TS.BUP"), 2);
  EXPECT_EQ(dvd_->records().front().fillerSectors, 0);
  RebuildWithFillers();
  EXPECT_EQ(DescribeTree(root()),
            "root[VIDEO_TS[VIDEO_TS.IFO VIDEO_TS.BUP <filler 2> VTS_01_0.IFO VTS_01_1.VOB <filler 4>]]");
}

TEST_F(BuildStepsTest, FillerCounts) {
  struct Case {
    const char* what;
    int sectors;
    bool hasFiller;
    std::int64_t fillerBytes;
  };
  const Case cases[] = {
      {"negative taken as 0", -5, false, 0},
      {"zero", 0, false, 0},
      {"one sector", 1, true, 2048},
      {"above 2 GiB, computed in 64 bits", 1048576, true, std::int64_t{2147483648}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dvd_->ReleaseRecords();
    Copy(testsupport::MakeStreamTree({{"VIDEO_TS/VIDEO_TS.IFO", "m"}, {"VIDEO_TS/VIDEO_TS.BUP", "mb"}}));
    dvd_->SetFiller(Copied("/VIDEO_TS/VIDEO_TS.IFO"), 7);
    dvd_->SetFiller(Copied("/VIDEO_TS/VIDEO_TS.IFO"), c.sectors);
    EXPECT_EQ(dvd_->HasFiller(), c.hasFiller);
    RebuildWithFillers();
    IDataFile* videoTs = Copied("/VIDEO_TS");
    ASSERT_EQ(videoTs->GetChildren()->Count(), c.hasFiller ? 3 : 2);
    if (c.hasFiller) {
      NodeRef filler = NodeRef::Adopt(videoTs->GetChildren()->GetAt(1));
      EXPECT_EQ(filler->GetSourceKind(), 3);
      EXPECT_EQ(filler->GetSize(), c.fillerBytes);
    }
  }
}

TEST_F(BuildStepsTest, FillerForANodeOutsideTheCopyIsIgnored) {
  Copy(testsupport::MakeStreamTree({{"VIDEO_TS/VIDEO_TS.IFO", "m"}}));
  NodeRef original = Find(tree_.get(), "/VIDEO_TS/VIDEO_TS.IFO");
  dvd_->SetFiller(original.get(), 6);
  dvd_->SetFiller(nullptr, 6);
  EXPECT_FALSE(dvd_->HasFiller());
}

TEST_F(BuildStepsTest, ClearChildrenEmptiesEveryCopiedFolder) {
  Copy(testsupport::MakeStreamTree({{"VIDEO_TS/VIDEO_TS.IFO", "m"}, {"AUDIO_TS/sub/x", "x"}}));
  dvd_->ClearChildren();
  for (const FileRecord& record : dvd_->records()) EXPECT_EQ(record.node->GetChildren()->Count(), 0);
  // The records still hold every copy.
  for (const FileRecord& record : dvd_->records()) EXPECT_EQ(record.node->GetRefCount(), 1);
}

}  // namespace
