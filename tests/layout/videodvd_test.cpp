// The video-disc object: factory, builds, result tree, lifetime and references.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "datadisc/tree/DataFile.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/Library.h"
#include "support/DvdFolder.h"
#include "support/ForwardingNode.h"
#include "support/LeakCheck.h"
#include "support/TempDir.h"
#include "support/Trees.h"

namespace fs = std::filesystem;

using quarn::burner::IDataFile;
using quarn::burner::IVideoDVD;
using quarn::burner::Library;
using testsupport::ChildNames;
using testsupport::DescribeTree;
using testsupport::Find;
using testsupport::MemoryStream;
using testsupport::NodeRef;

namespace {

using DvdRef = quarn::Ref<IVideoDVD>;
using Files = std::vector<std::pair<std::string, std::string>>;

// A new object already carries one reference, as ObjectIsReferenceCounted checks. Adopt takes that
// one over, so the object goes when the last DvdRef does.
DvdRef NewDvd() { return DvdRef::Adopt(Library::CreateVideoDVD()); }

// The return value of GetResultTree is dropped on purpose: after a failure the reference stays
// empty, and callers test it for that. A node that is handed out brings its own reference, which
// the returned NodeRef gives back.
NodeRef ResultOf(IVideoDVD* dvd) {
  NodeRef root;
  dvd->GetResultTree(root.Receive());
  return root;
}

// A valid DVD-Video folder without a spare sector: a video manager with a menu,
// title set 1 with a menu and two title files, title set 2 with one title file.
testsupport::DiscFiles SmallDisc() {
  testsupport::DiscShape disc;
  disc.manager.menuBytes = 2 * testsupport::kSectorBytes;
  disc.titleSets.resize(2);
  disc.titleSets[0].menuBytes = testsupport::kSectorBytes;
  disc.titleSets[0].titleFiles = {{1, testsupport::kSectorBytes}, {2, testsupport::kSectorBytes}};
  // No menu size is set here, so title set 2 gets no VTS_02_0.VOB. Together the shape makes 11
  // files: three for the video manager, five for title set 1 and three for title set 2.
  disc.titleSets[1].titleFiles = {{1, testsupport::kSectorBytes}};
  return testsupport::MakeDiscFiles(disc);
}

// The files of SmallDisc and some strays, in disc order. Title set 10 is not
// listed by the video manager, so the layout never opens its files; they still
// take their place in the order.
Files DiscOrder() {
  Files files = testsupport::StreamTreeFiles(SmallDisc());
  files.insert(files.begin(), {"AUDIO_TS/AUDIO_TS.IFO", "a"});
  // Each stray holds its own name as its data, so a test can tell from the bytes alone which file
  // a copied node came from. These four and the 11 files of SmallDisc make the 15 names of
  // kVideoTsInDiscOrder.
  for (const char* name : {"VTS_10_0.IFO", "VTS_10_1.VOB", "VTS_10_0.BUP", "notes.txt"})
    files.emplace_back(std::string("VIDEO_TS/") + name, name);
  return files;
}
const Files kDiscOrder = DiscOrder();

// The smallest valid disc: VIDEO_TS.IFO, VIDEO_TS.BUP and one title set of one title file.
Files MinimalDisc() {
  const testsupport::DiscShape shape;
  return testsupport::StreamTreeFiles(testsupport::MakeDiscFiles(shape));
}
const Files kMinimalDisc = MinimalDisc();

std::string BytesOf(const Files& files, const std::string& path) {
  for (const auto& [name, bytes] : files) {
    if (name == path) return bytes;
  }
  // An unknown path gives a text that no test file holds, so a mistyped path fails the comparison
  // instead of matching an empty file.
  return "<missing>";
}

// The expected order inside VIDEO_TS: the video manager first, then the title sets by number, then
// any other file. Within a group the IFO comes first, the VOBs follow by number and the BUP comes
// last, so an alphabetical sort, which puts BUP before IFO, would not pass.
const char* const kVideoTsInDiscOrder[] = {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO",
                                           "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP",
                                           "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP", "VTS_10_0.IFO",
                                           "VTS_10_1.VOB", "VTS_10_0.BUP", "notes.txt"};

// A folder of another implementation whose child list reports a null child
// before each real one, as a list may that lost an entry.
class GappyFolder final : public testsupport::ForwardingNode, private quarn::burner::IDataFileList {
 public:
  // The constructor is private, so a wrapper can only be made on the heap and handed out in a
  // NodeRef.
  static NodeRef Wrap(IDataFile* inner) { return NodeRef::Share(new GappyFolder(inner)); }

  // The node is its own child list, so the list lives exactly as long as the node. Only this level
  // has gaps: the children it returns are the plain nodes of the inner tree with their usual
  // lists.
  quarn::burner::IDataFileList* GetChildren() override { return this; }

 private:
  explicit GappyFolder(IDataFile* inner) : ForwardingNode(inner) {}

  bool Add(IDataFile* node) override { return inner()->GetChildren()->Add(node); }
  IDataFile* GetAt(std::int32_t index) override {
    // Even places are the gaps and odd places map to the real children: index 0 is null, 1 is
    // child 0, 2 is null, 3 is child 1. Count must stay twice the inner count for the last child
    // to be reached.
    return index % 2 == 0 ? nullptr : inner()->GetChildren()->GetAt(index / 2);
  }
  std::int32_t Count() override { return 2 * inner()->GetChildren()->Count(); }
  // A gap cannot be removed and gives false. Removing an odd index takes the real child and the
  // gap before it, so Count falls by two.
  bool RemoveAt(std::int32_t index) override { return index % 2 == 1 && inner()->GetChildren()->RemoveAt(index / 2); }
};

// Every node and stream a test made is gone once it gave back all it held.
class VideoDVDTest : public testsupport::LeakCheckedTest {};

TEST_F(VideoDVDTest, FreshObjectHasNoErrorAndNoResult) {
  DvdRef dvd = NewDvd();
  EXPECT_EQ(dvd->GetLastError(), 0x07000000u);
  // The pointer does not point to a node and must not be followed. It is only there so that the
  // null check below proves that the failed call wrote to it.
  IDataFile* root = reinterpret_cast<IDataFile*>(&dvd);  // non-null, to see it cleared
  EXPECT_FALSE(dvd->GetResultTree(&root));
  EXPECT_EQ(root, nullptr);
  EXPECT_FALSE(dvd->GetResultTree(nullptr));
}

// The numbers are written out so that reordering or inserting a code fails here, even if all code
// that uses the names still compiles. The values are not consecutive: 0x07000007 is skipped
// between TitleSetSizeError and TitleSetVideoError.
TEST_F(VideoDVDTest, ErrorCodesHaveTheirNumbers) {
  EXPECT_EQ(quarn::burner::NoError, 0x07000000u);
  EXPECT_EQ(quarn::burner::InvalidStructure, 0x07000001u);
  EXPECT_EQ(quarn::burner::VideoManagerSizeError, 0x07000002u);
  EXPECT_EQ(quarn::burner::VideoManagerMenuEmpty, 0x07000003u);
  EXPECT_EQ(quarn::burner::VideoManagerMenuMismatch, 0x07000004u);
  EXPECT_EQ(quarn::burner::TitleSetNotFound, 0x07000005u);
  EXPECT_EQ(quarn::burner::TitleSetSizeError, 0x07000006u);
  EXPECT_EQ(quarn::burner::TitleSetVideoError, 0x07000008u);
  EXPECT_EQ(quarn::burner::TitleSetMenuMismatch, 0x07000009u);
  EXPECT_EQ(quarn::burner::TitleSearchTableError, 0x0700000Au);
}

TEST_F(VideoDVDTest, NullArgumentsAreInvalidStructureNotACrash) {
  DvdRef dvd = NewDvd();
  NodeRef tree = testsupport::MakeStreamTree(kDiscOrder);
  // The build must succeed first, or there would be no earlier copy for the null call to drop. The
  // same is done again before the folder variant.
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));

  EXPECT_FALSE(dvd->BuildFromTree(nullptr));
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::InvalidStructure);
  EXPECT_FALSE(ResultOf(dvd.get()));  // the earlier copy is gone

  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  EXPECT_FALSE(dvd->BuildFromFolder(nullptr));
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::InvalidStructure);
  EXPECT_FALSE(ResultOf(dvd.get()));
}

// VIDEO_TS is looked for by its exact name and only among the direct children of the root. The
// tree is copied before that check, so a refused build still has a result, unlike a build from a
// null pointer. The last case also shows that AUDIO_TS moves to the front of the copy even when
// the layout fails.
TEST_F(VideoDVDTest, TreeWithoutVideoTsFailsButKeepsTheCopy) {
  struct Case {
    const char* what;
    Files files;
    const char* copy;
  };
  const Case cases[] = {
      {"a root without children", {}, "root[]"},
      {"only other files", {{"README.TXT", "r"}}, "root[README.TXT]"},
      {"video_ts in lower case", {{"video_ts/VIDEO_TS.IFO", "m"}}, "root[video_ts[VIDEO_TS.IFO]]"},
      {"VIDEO_TS one level too deep",
       {{"DISC/VIDEO_TS/VIDEO_TS.IFO", "m"}, {"AUDIO_TS/x", "x"}},
       "root[AUDIO_TS[x] DISC[VIDEO_TS[VIDEO_TS.IFO]]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DvdRef dvd = NewDvd();
    NodeRef tree = testsupport::MakeStreamTree(c.files);
    EXPECT_FALSE(dvd->BuildFromTree(tree.get()));
    EXPECT_EQ(dvd->GetLastError(), quarn::burner::InvalidStructure);
    NodeRef copy = ResultOf(dvd.get());
    ASSERT_TRUE(copy);
    // The result has to be a new root, not the caller's tree handed back with another reference.
    EXPECT_NE(copy.get(), tree.get());
    EXPECT_EQ(DescribeTree(copy.get()), c.copy);
  }
}

TEST_F(VideoDVDTest, CopyListsFilesInDiscOrderWhateverOrderTheyWereAdded) {
  std::vector<Files> orders;
  orders.push_back(kDiscOrder);
  orders.emplace_back(kDiscOrder.rbegin(), kDiscOrder.rend());
  // The fixed seed gives the same shuffles on each run with the same standard library, so a
  // failing order can be repeated. With the given order and its reverse there are seven orders in
  // all.
  std::mt19937 shuffle(20240601);
  for (int i = 0; i < 5; ++i) {
    Files files = kDiscOrder;
    std::shuffle(files.begin(), files.end(), shuffle);
    orders.push_back(files);
  }
  // Taken by value because the body adds two root files to its own list. One goes in front and one
  // at the end, with names in reverse alphabetical order, so sorting the root's strays would show.
  for (Files files : orders) {
    // Strays of the root keep the caller's order behind AUDIO_TS and VIDEO_TS.
    files.insert(files.begin(), {"zz_first.txt", "z"});
    files.emplace_back("aa_last.txt", "a");
    DvdRef dvd = NewDvd();
    NodeRef tree = testsupport::MakeStreamTree(files);
    ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
    EXPECT_EQ(dvd->GetLastError(), quarn::burner::NoError);
    NodeRef copy = ResultOf(dvd.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(ChildNames(copy.get()),
              (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS", "zz_first.txt", "aa_last.txt"}));
    NodeRef videoTs = Find(copy.get(), "/VIDEO_TS");
    ASSERT_TRUE(videoTs);
    EXPECT_EQ(ChildNames(videoTs.get()),
              std::vector<std::string>(std::begin(kVideoTsInDiscOrder), std::end(kVideoTsInDiscOrder)));
    // No filler without a layout that asks for one.
    EXPECT_EQ(DescribeTree(copy.get()).find("<filler"), std::string::npos);
    // The copies carry the data of the files they copy.
    NodeRef ifo = Find(copy.get(), "/VIDEO_TS/VTS_02_0.IFO");
    ASSERT_TRUE(ifo);
    ASSERT_NE(ifo->GetStream(), nullptr);
    // The cast holds because MakeStreamTree gives its files MemoryStreams and the copy carries the
    // same kind of stream. The check for null above has to come first.
    EXPECT_EQ(static_cast<MemoryStream*>(ifo->GetStream())->bytes(), BytesOf(kDiscOrder, "VIDEO_TS/VTS_02_0.IFO"));
    NodeRef stray = Find(copy.get(), "/VIDEO_TS/VTS_10_1.VOB");
    ASSERT_TRUE(stray);
    EXPECT_EQ(static_cast<MemoryStream*>(stray->GetStream())->bytes(), "VTS_10_1.VOB");
  }
}

TEST_F(VideoDVDTest, NullChildrenAreSkippedWithoutStoppingTheWalk) {
  Files files = {{"README.TXT", "r"}};
  // The disc files go in backwards and AUDIO_TS comes last, so the expected order can't come about
  // by copying the children as they stand.
  files.insert(files.end(), kMinimalDisc.rbegin(), kMinimalDisc.rend());
  files.emplace_back("AUDIO_TS/x", "x");
  NodeRef inner = testsupport::MakeStreamTree(files);
  NodeRef root = GappyFolder::Wrap(inner.get());
  // Three real children, README.TXT, VIDEO_TS and AUDIO_TS, give six places. Place 0 is a gap, so
  // a walk that ended at the first null would copy nothing.
  ASSERT_EQ(root->GetChildren()->Count(), 6);
  DvdRef dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(root.get()));
  EXPECT_EQ(DescribeTree(ResultOf(dvd.get()).get()),
            "root[AUDIO_TS[x] VIDEO_TS[VIDEO_TS.IFO VIDEO_TS.BUP VTS_01_0.IFO VTS_01_1.VOB VTS_01_0.BUP] README.TXT]");
}

TEST_F(VideoDVDTest, BuildNeverChangesTheCallersTree) {
  // The reversed order makes the build reorder its copy. If it sorted the caller's folders in
  // place instead, the description taken before the build would no longer match.
  Files files(kDiscOrder.rbegin(), kDiscOrder.rend());
  NodeRef tree = testsupport::MakeStreamTree(files);
  const std::string before = DescribeTree(tree.get());
  NodeRef videoTs = Find(tree.get(), "/VIDEO_TS");
  NodeRef ifo = Find(tree.get(), "/VIDEO_TS/VIDEO_TS.IFO");
  // The counts are read after Find has taken its references and are compared while the object and
  // its copy are still alive. A build that kept hold of a caller's node would therefore show as a
  // higher count.
  const int treeRefs = tree->GetRefCount();
  const int folderRefs = videoTs->GetRefCount();
  const int ifoRefs = ifo->GetRefCount();

  DvdRef dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  NodeRef copy = ResultOf(dvd.get());
  EXPECT_EQ(DescribeTree(tree.get()), before);
  EXPECT_EQ(tree->GetRefCount(), treeRefs);
  EXPECT_EQ(videoTs->GetRefCount(), folderRefs);
  EXPECT_EQ(ifo->GetRefCount(), ifoRefs);
  // No node of the caller's tree is part of the copy.
  NodeRef copiedIfo = Find(copy.get(), "/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_TRUE(copiedIfo);
  EXPECT_NE(copiedIfo.get(), ifo.get());
  EXPECT_NE(Find(copy.get(), "/VIDEO_TS").get(), videoTs.get());
}

TEST_F(VideoDVDTest, ResultTreeOutlivesTheNextBuildAndTheObject) {
  DvdRef dvd = NewDvd();
  NodeRef firstTree = testsupport::MakeStreamTree(Files(kMinimalDisc.rbegin(), kMinimalDisc.rend()));
  // Without VIDEO_TS.IFO the second layout fails, and its copy is still handed out.
  NodeRef secondTree = testsupport::MakeStreamTree({{"VIDEO_TS/VTS_01_0.IFO", "v"}, {"AUDIO_TS/x", "x"}});
  ASSERT_TRUE(dvd->BuildFromTree(firstTree.get()));
  NodeRef first = ResultOf(dvd.get());
  ASSERT_TRUE(first);
  // Two calls hand out the same node, with a reference each.
  NodeRef firstAgain = ResultOf(dvd.get());
  EXPECT_EQ(firstAgain.get(), first.get());
  EXPECT_EQ(first->GetRefCount(), 3);  // the record's and the two handed out
  // Giving back the second reference leaves two, the object's and the one in first. The count of 1
  // after the next build is then the test's own.
  firstAgain = NodeRef();

  ASSERT_FALSE(dvd->BuildFromTree(secondTree.get()));
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::InvalidStructure);
  NodeRef second = ResultOf(dvd.get());
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(first->GetRefCount(), 1);  // the object gave its references back
  // The caller's trees go first and the object last, so from here on only first and second keep
  // the copies alive. What is read below can't lean on the source nodes or on the object.
  firstTree = NodeRef();
  secondTree = NodeRef();
  dvd = DvdRef();

  EXPECT_EQ(DescribeTree(first.get()),
            "root[VIDEO_TS[VIDEO_TS.IFO VIDEO_TS.BUP VTS_01_0.IFO VTS_01_1.VOB VTS_01_0.BUP]]");
  EXPECT_EQ(DescribeTree(second.get()), "root[AUDIO_TS[x] VIDEO_TS[VTS_01_0.IFO]]");
  NodeRef ifo = Find(first.get(), "/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_TRUE(ifo);
  // Its stream is still there.
  EXPECT_EQ(ifo->GetSize(), static_cast<std::int64_t>(BytesOf(kMinimalDisc, "VIDEO_TS/VIDEO_TS.IFO").size()));
}

TEST_F(VideoDVDTest, ObjectIsReferenceCounted) {
  // A raw pointer is used here so that no DvdRef changes the count behind the test's back. The
  // test must then give back both references itself, the first one and the one from AddRef.
  IVideoDVD* dvd = Library::CreateVideoDVD();
  auto* counted = dynamic_cast<quarn::ReferenceCounted*>(dvd);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->GetRefCount(), 1);
  EXPECT_EQ(counted->AddRef(), 2);
  NodeRef tree = testsupport::MakeStreamTree(kMinimalDisc);
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  // Release through the interface and through ReferenceCounted must lower the same count, so one
  // reference is given back each way.
  dvd->Release();
  EXPECT_EQ(counted->GetRefCount(), 1);
  NodeRef result = ResultOf(dvd);
  EXPECT_TRUE(result);
  counted->Release();  // the last reference: the object and its records go
  // Neither dvd nor counted may be used any more. The count of 1 shows that the object gave up its
  // reference to the result while the result itself stays valid.
  EXPECT_EQ(result->GetRefCount(), 1);
}

TEST_F(VideoDVDTest, BuildFromFolderReadsARealFolder) {
  testsupport::TempDir dir;
  testsupport::DiscShape shape;
  shape.manager.menuBytes = 2048;
  shape.titleSets[0].titleFiles = {{1, 2048}};
  const testsupport::DiscFiles disc = testsupport::MakeDiscFiles(shape);
  // Written in an order unrelated to the disc order.
  testsupport::DiscFiles scrambled;
  for (const char* name :
       {"VTS_01_0.BUP", "VTS_01_1.VOB", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VIDEO_TS.BUP", "VIDEO_TS.IFO"}) {
    const auto it = std::find_if(disc.begin(), disc.end(), [&](const auto& f) { return f.name == name; });
    ASSERT_NE(it, disc.end()) << name;
    scrambled.push_back(*it);
  }
  testsupport::WriteDiscFolder(scrambled, dir / "dvd");
  // An empty folder is copied as well and shows up as AUDIO_TS[] in the description. The root
  // takes the name of the folder that was read, here dvd.
  dir.MakeDir("dvd/AUDIO_TS");
  dir.WriteFile("dvd/ABOUT.TXT", "about");

  DvdRef dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromFolder((dir / "dvd").u8string().c_str()));
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::NoError);
  NodeRef copy = ResultOf(dvd.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(DescribeTree(copy.get()),
            "dvd[AUDIO_TS[] VIDEO_TS[VIDEO_TS.IFO VIDEO_TS.VOB VIDEO_TS.BUP VTS_01_0.IFO VTS_01_1.VOB "
            "VTS_01_0.BUP] ABOUT.TXT]");
  NodeRef vob = Find(copy.get(), "/VIDEO_TS/VTS_01_1.VOB");
  ASSERT_TRUE(vob);
  EXPECT_EQ(vob->GetSourceKind(), 0);
  // A file read from a folder is known by its full path on disk, which the copy has to keep. The
  // path is UTF-8, so it is turned back into a file system path before comparing.
  EXPECT_EQ(fs::u8path(vob->GetSourcePath()), dir / "dvd" / "VIDEO_TS" / "VTS_01_1.VOB");
  EXPECT_EQ(vob->GetSize(), 2048);
}

TEST_F(VideoDVDTest, BuildFromFolderThatCannotBeRead) {
  testsupport::TempDir dir;
  testsupport::WriteDiscFolder(SmallDisc(), dir / "dvd");
  dir.WriteFile("file.txt", "f");
  DvdRef dvd = NewDvd();
  for (const fs::path& path : {dir / "missing", dir / "file.txt"}) {
    SCOPED_TRACE(path.u8string());
    // A good build comes before each bad path, so that the empty result afterwards shows the old
    // copy was dropped and not that there never was one.
    ASSERT_TRUE(dvd->BuildFromFolder((dir / "dvd").u8string().c_str()));
    EXPECT_FALSE(dvd->BuildFromFolder(path.u8string().c_str()));
    EXPECT_EQ(dvd->GetLastError(), quarn::burner::InvalidStructure);
    EXPECT_FALSE(ResultOf(dvd.get()));
  }
  // A folder without VIDEO_TS is read and copied, then refused by the layout.
  EXPECT_FALSE(dvd->BuildFromFolder(dir.path().u8string().c_str()));
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::InvalidStructure);
  NodeRef copy = ResultOf(dvd.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(ChildNames(copy.get()), (std::vector<std::string>{"dvd", "file.txt"}));
}

TEST_F(VideoDVDTest, EveryNodeIsFreedAfterBuildsOfEveryKind) {
  testsupport::TempDir dir;
  // A 32-sector video manager without a menu: the result holds a filler node.
  testsupport::DiscShape disc;
  disc.manager.vmgLastSector = 31;
  testsupport::WriteDiscFolder(testsupport::MakeDiscFiles(disc), dir / "dvd");
  dir.WriteFile("novideo/README.TXT", "r");
  // The live count covers nodes from anywhere in the process, so the test compares against this
  // starting value instead of zero.
  const std::int64_t nodesBefore = quarn::datadisc::LiveNodeCount();
  NodeRef kept;
  {
    // The block ends the life of the object and both source trees before the count is taken. Good
    // and refused builds alternate inside it, so records are replaced after a success as well as
    // after a failure.
    DvdRef dvd = NewDvd();
    NodeRef tree = testsupport::MakeStreamTree(kDiscOrder);
    NodeRef bad = testsupport::MakeStreamTree({{"video_ts/VIDEO_TS.IFO", "i"}});
    EXPECT_TRUE(dvd->BuildFromTree(tree.get()));
    EXPECT_FALSE(dvd->BuildFromTree(bad.get()));
    EXPECT_TRUE(dvd->BuildFromFolder((dir / "dvd").u8string().c_str()));
    // Taken in the middle of the sequence, so this result has to survive three further builds and
    // the end of the object.
    kept = ResultOf(dvd.get());
    EXPECT_FALSE(dvd->BuildFromFolder((dir / "novideo").u8string().c_str()));
    EXPECT_FALSE(dvd->BuildFromFolder((dir / "missing").u8string().c_str()));
    EXPECT_TRUE(dvd->BuildFromTree(tree.get()));
  }
  // Only the result taken from the folder build is alive: its root, VIDEO_TS,
  // five files and the filler after VIDEO_TS.IFO.
  EXPECT_EQ(quarn::datadisc::LiveNodeCount(), nodesBefore + 8);
  // Only the root is held, so letting it go must free the other seven nodes with it.
  kept = NodeRef();
  EXPECT_EQ(quarn::datadisc::LiveNodeCount(), nodesBefore);
}

TEST_F(VideoDVDTest, DiagnosticNamesTheCheckThatRefusedTheBuild) {
  testsupport::TempDir dir;
  testsupport::WriteDiscFolder(SmallDisc(), dir / "dvd");
  dir.WriteFile("novideo/video_ts/VIDEO_TS.IFO", "i");
  using quarn::burner::LayoutCheck;
  struct Case {
    const char* what;
    std::string folder;  // empty: BuildFromTree(nullptr)
    bool built;
    LayoutCheck check;
    const char* file;
  };
  const Case cases[] = {
      {"missing folder", (dir / "missing").u8string(), false, LayoutCheck::FolderUnreadable, ""},
      {"no tree", "", false, LayoutCheck::FolderUnreadable, ""},
      {"lower-case video_ts", (dir / "novideo").u8string(), false, LayoutCheck::VideoTsMissing, "VIDEO_TS"},
      {"a folder with VIDEO_TS", (dir / "dvd").u8string(), true, LayoutCheck::None, ""},
  };
  // One object serves all cases, because the test is also about a new build replacing what the
  // last one left. Before any build the diagnostic already reads as no error, with -1 for no title
  // set.
  DvdRef dvd = NewDvd();
  quarn::burner::LayoutDiagnostic diagnostic{};
  ASSERT_TRUE(quarn::burner::GetLayoutDiagnostic(dvd.get(), &diagnostic));
  EXPECT_EQ(diagnostic.code, quarn::burner::NoError);
  EXPECT_EQ(diagnostic.check, LayoutCheck::None);
  EXPECT_EQ(diagnostic.titleSet, -1);
  // The second round is needed because the only successful case comes last: its first case then
  // has to replace a clean diagnostic with a failure.
  for (int round = 0; round < 2; ++round) {  // each build replaces the diagnostic of the one before
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const bool built = c.folder.empty() ? dvd->BuildFromTree(nullptr) : dvd->BuildFromFolder(c.folder.c_str());
      EXPECT_EQ(built, c.built);
      ASSERT_TRUE(quarn::burner::GetLayoutDiagnostic(dvd.get(), &diagnostic));
      // The diagnostic and GetLastError must agree after each build, whether it succeeded or not.
      EXPECT_EQ(diagnostic.code, dvd->GetLastError());
      EXPECT_EQ(diagnostic.code, c.built ? quarn::burner::NoError : quarn::burner::InvalidStructure);
      EXPECT_EQ(diagnostic.check, c.check);
      EXPECT_STREQ(diagnostic.file, c.file);
      EXPECT_EQ(diagnostic.titleSet, -1);
    }
  }
  // Either pointer being null gives false and no crash.
  EXPECT_FALSE(quarn::burner::GetLayoutDiagnostic(dvd.get(), nullptr));
  EXPECT_FALSE(quarn::burner::GetLayoutDiagnostic(nullptr, &diagnostic));

  // An IVideoDVD of the caller's own is not taken for one of the library's.
  struct OwnVideoDVD : quarn::burner::IVideoDVD {
    bool BuildFromFolder(const char*) override { return false; }
    bool BuildFromTree(quarn::burner::IDataFile*) override { return false; }
    bool GetResultTree(quarn::burner::IDataFile**) override { return false; }
    std::uint32_t GetLastError() override { return quarn::burner::NoError; }
    void Release() override {}
  } own;
  // 77 is a marker. A refused call must leave the caller's record as it was, unlike GetResultTree,
  // which clears its output when it fails.
  diagnostic.titleSet = 77;
  EXPECT_FALSE(quarn::burner::GetLayoutDiagnostic(&own, &diagnostic));
  EXPECT_EQ(diagnostic.titleSet, 77);
}

}  // namespace
