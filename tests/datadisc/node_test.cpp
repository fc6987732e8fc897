// Nodes, child lists and streams of the data-disc library.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datadisc/tree/DataFile.h"
#include "quarn/burner/Library.h"
#include "support/ForwardingNode.h"
#include "support/LeakCheck.h"
#include "support/TempDir.h"
#include "support/Trees.h"

using quarn::burner::IDataFile;
using quarn::burner::Library;
using testsupport::AddChild;
using testsupport::ChildNames;
using testsupport::Find;
using testsupport::MakeDiskFile;
using testsupport::MakeFolder;
using testsupport::MakeStreamFile;
using testsupport::MemoryStream;
using testsupport::NodeRef;

namespace {

// Every node and stream a test made is gone once it gave back all it held.
class DataNodeTest : public testsupport::LeakCheckedTest {};

TEST_F(DataNodeTest, NewNodeIsAnEmptyFileOnDiskWithOneReference) {
  NodeRef node = NodeRef::Adopt(Library::CreateDataFile());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetRefCount(), 1);
  EXPECT_EQ(node->GetSourceKind(), 0);
  EXPECT_FALSE(node->IsFolder());
  EXPECT_STREQ(node->GetName(), "");
  EXPECT_STREQ(node->GetSourcePath(), "");
  EXPECT_EQ(node->GetStream(), nullptr);
  EXPECT_EQ(node->GetStreamContext(), nullptr);
  ASSERT_NE(node->GetChildren(), nullptr);
  EXPECT_EQ(node->GetChildren()->Count(), 0);
}

TEST_F(DataNodeTest, ChildListKeepsItsOwnReferences) {
  NodeRef folder = MakeFolder("VIDEO_TS");
  NodeRef file = MakeStreamFile("VIDEO_TS.IFO", "x");
  quarn::burner::IDataFileList* list = folder->GetChildren();

  ASSERT_TRUE(list->Add(file.get()));
  EXPECT_EQ(file->GetRefCount(), 2);
  EXPECT_EQ(list->Count(), 1);

  IDataFile* fetched = list->GetAt(0);
  EXPECT_EQ(fetched, file.get());
  EXPECT_EQ(file->GetRefCount(), 3);
  fetched->Release();

  EXPECT_EQ(list->GetAt(1), nullptr);
  EXPECT_EQ(list->GetAt(-1), nullptr);
  EXPECT_FALSE(list->RemoveAt(1));
  EXPECT_FALSE(list->RemoveAt(-1));
  EXPECT_TRUE(list->RemoveAt(0));
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(file->GetRefCount(), 1);
}

TEST_F(DataNodeTest, ChildListRefusesNullAndCycles) {
  NodeRef root = MakeFolder("root");
  NodeRef inner = MakeFolder("inner");
  NodeRef deepest = MakeFolder("deepest");
  AddChild(root.get(), inner.get());
  AddChild(inner.get(), deepest.get());

  EXPECT_FALSE(root->GetChildren()->Add(nullptr));
  EXPECT_FALSE(root->GetChildren()->Add(root.get()));      // itself
  EXPECT_FALSE(deepest->GetChildren()->Add(root.get()));   // its grandparent
  EXPECT_FALSE(deepest->GetChildren()->Add(inner.get()));  // its parent
  EXPECT_EQ(deepest->GetChildren()->Count(), 0);
  EXPECT_EQ(root->GetRefCount(), 1);

  // The same node in two folders is a shape the list accepts: it is no cycle.
  EXPECT_TRUE(root->GetChildren()->Add(deepest.get()));
  EXPECT_EQ(ChildNames(root.get()), (std::vector<std::string>{"inner", "deepest"}));
}

TEST_F(DataNodeTest, ReleasingTheRootFreesTheWholeTreeAndItsStreams) {
  const std::int64_t before = quarn::datadisc::LiveNodeCount();
  const int streamsBefore = MemoryStream::LiveCount();
  {
    NodeRef root = testsupport::MakeStreamTree({{"VIDEO_TS/VIDEO_TS.IFO", "a"},
                                                {"VIDEO_TS/VIDEO_TS.BUP", "b"},
                                                {"AUDIO_TS/ATS_01_0.IFO", "c"},
                                                {"README.TXT", "d"}});
    EXPECT_EQ(quarn::datadisc::LiveNodeCount(), before + 7);
    EXPECT_EQ(MemoryStream::LiveCount(), streamsBefore + 4);
  }
  EXPECT_EQ(quarn::datadisc::LiveNodeCount(), before);
  EXPECT_EQ(MemoryStream::LiveCount(), streamsBefore);
}

TEST_F(DataNodeTest, CloneCopiesEverythingButTheChildren) {
  quarn::Ref<MemoryStream> stream = MemoryStream::Make("0123456789");
  int context = 0;
  NodeRef folder = MakeFolder("VIDEO_TS");
  folder->SetSourcePath("/discs/one/VIDEO_TS");
  NodeRef file = MakeStreamFile("VTS_01_1.VOB", stream.get(), &context);
  file->SetSourcePath("/discs/one/VIDEO_TS/VTS_01_1.VOB");
  file->SetSize(4096);
  AddChild(folder.get(), file.get());

  NodeRef folderCopy = NodeRef::Adopt(folder->CloneNode(0));
  ASSERT_TRUE(folderCopy);
  EXPECT_NE(folderCopy.get(), folder.get());
  EXPECT_EQ(folderCopy->GetRefCount(), 1);
  EXPECT_TRUE(folderCopy->IsFolder());
  EXPECT_STREQ(folderCopy->GetName(), "VIDEO_TS");
  EXPECT_STREQ(folderCopy->GetSourcePath(), "/discs/one/VIDEO_TS");
  EXPECT_EQ(folderCopy->GetChildren()->Count(), 0);

  NodeRef fileCopy = NodeRef::Adopt(file->CloneNode(0));
  ASSERT_TRUE(fileCopy);
  EXPECT_FALSE(fileCopy->IsFolder());
  EXPECT_EQ(fileCopy->GetSourceKind(), 1);
  EXPECT_STREQ(fileCopy->GetName(), "VTS_01_1.VOB");
  EXPECT_STREQ(fileCopy->GetSourcePath(), "/discs/one/VIDEO_TS/VTS_01_1.VOB");
  EXPECT_EQ(fileCopy->GetStream(), stream.get());
  EXPECT_EQ(fileCopy->GetStreamContext(), &context);
  EXPECT_EQ(fileCopy->GetSize(), 10);  // a stream-backed node's size is its stream's

  EXPECT_EQ(file->CloneNode(1), nullptr);

  // The copy keeps the stream alive on its own.
  const int streamRefs = stream->GetRefCount();
  file = NodeRef();
  folder = NodeRef();
  EXPECT_EQ(stream->GetRefCount(), streamRefs - 1);
  EXPECT_EQ(fileCopy->GetStream()->GetSize(nullptr), 10);
}

TEST_F(DataNodeTest, SetStreamReplacesAndGivesBackThePreviousStream) {
  quarn::Ref<MemoryStream> first = MemoryStream::Make("1");
  quarn::Ref<MemoryStream> second = MemoryStream::Make("22");
  NodeRef node = MakeStreamFile("A.VOB", first.get());
  EXPECT_EQ(first->GetRefCount(), 2);
  node->SetStream(second.get(), nullptr);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(second->GetRefCount(), 2);
  node->SetStream(nullptr, nullptr);
  EXPECT_EQ(second->GetRefCount(), 1);
  EXPECT_EQ(node->GetStream(), nullptr);
}

TEST_F(DataNodeTest, FindByPathIsExactAndCaseSensitive) {
  NodeRef root = testsupport::MakeStreamTree({{"VIDEO_TS/VIDEO_TS.IFO", "first"},
                                              {"VIDEO_TS/VIDEO_TS.IFO", "second"},
                                              {"VIDEO_TS/sub/deep.bin", "deep"},
                                              {"NOTES.TXT", "notes"}});
  // A child under a file is not part of the tree.
  NodeRef notes = Find(root.get(), "/NOTES.TXT");
  ASSERT_TRUE(notes);
  NodeRef hidden = MakeStreamFile("inner", "x");
  AddChild(notes.get(), hidden.get());
  EXPECT_FALSE(Find(notes.get(), "/inner"));

  struct Case {
    const char* path;
    const char* expectedBytes;  // null: nothing found
  };
  const Case cases[] = {
      {"/VIDEO_TS/VIDEO_TS.IFO", "first"},  // the first of two equal names wins
      {"/VIDEO_TS/sub/deep.bin", "deep"},
      {"/NOTES.TXT", "notes"},
      {"/video_ts/VIDEO_TS.IFO", nullptr},
      {"/VIDEO_TS/video_ts.ifo", nullptr},
      {"/VIDEO_TS/VIDEO_TS.IF", nullptr},
      {"/VIDEO_TS/VIDEO_TS.IFO ", nullptr},
      {"VIDEO_TS/VIDEO_TS.IFO", nullptr},
      {"//VIDEO_TS/VIDEO_TS.IFO", nullptr},
      {"/VIDEO_TS//VIDEO_TS.IFO", nullptr},
      {"/VIDEO_TS/./VIDEO_TS.IFO", nullptr},
      {"/VIDEO_TS/sub/../VIDEO_TS.IFO", nullptr},
      {"/NOTES.TXT/inner", nullptr},
      {"/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    NodeRef found = Find(root.get(), c.path);
    if (c.expectedBytes == nullptr) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    auto* stream = static_cast<MemoryStream*>(found->GetStream());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->bytes(), c.expectedBytes);
  }

  NodeRef folder = Find(root.get(), "/VIDEO_TS");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->IsFolder());
  EXPECT_EQ(folder->GetRefCount(), 2);  // the tree's and the look-up's
  EXPECT_EQ(root->FindByPath("/VIDEO_TS", 1), nullptr);
  EXPECT_EQ(root->FindByPath(nullptr, 0), nullptr);
}

// A node of another implementation: everything is passed on to a node of this library.
class ForeignNode final : public testsupport::ForwardingNode {
 public:
  static NodeRef Wrap(IDataFile* inner) { return NodeRef::Share(new ForeignNode(inner)); }

 private:
  explicit ForeignNode(IDataFile* inner) : ForwardingNode(inner) {}
};

// A folder of many children is looked up through an index of their names; each
// change of the list or of a name must show in the next look-up.
TEST_F(DataNodeTest, FindByPathInALongFolderFollowsEveryChange) {
  NodeRef root = MakeFolder("root");
  NodeRef folder = MakeFolder("VIDEO_TS");
  NodeRef other = MakeFolder("OTHER");
  AddChild(root.get(), folder.get());
  AddChild(root.get(), other.get());
  // VTS_00_0.IFO to VTS_39_0.IFO, each holding its own name, and a second VTS_07_0.IFO.
  std::vector<NodeRef> files;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", i);
    files.push_back(MakeStreamFile(name, name));
    AddChild(folder.get(), files.back().get());
  }
  NodeRef second = MakeStreamFile("VTS_07_0.IFO", "second");
  AddChild(folder.get(), second.get());
  for (int i = 0; i < 20; ++i) AddChild(other.get(), MakeStreamFile("O" + std::to_string(i), "o").get());
  AddChild(other.get(), files[10].get());  // one node in two folders
  NodeRef foreign = ForeignNode::Wrap(MakeStreamFile("FOREIGN.BIN", "foreign").get());

  quarn::burner::IDataFileList* list = folder->GetChildren();
  const auto positionOf = [&](IDataFile* node) {
    for (std::int32_t i = 0; i < list->Count(); ++i) {
      NodeRef child = NodeRef::Adopt(list->GetAt(i));
      if (child.get() == node) return i;
    }
    return -1;
  };
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::vector<std::pair<const char*, const char*>> found;  // path => the found node's bytes, or null for none
  };
  const Step steps[] = {
      {"as built",
       [] {},
       {{"/VIDEO_TS/VTS_00_0.IFO", "VTS_00_0.IFO"},
        {"/VIDEO_TS/VTS_39_0.IFO", "VTS_39_0.IFO"},
        {"/VIDEO_TS/VTS_07_0.IFO", "VTS_07_0.IFO"},  // the first of two equal names
        {"/OTHER/VTS_10_0.IFO", "VTS_10_0.IFO"},
        {"/VIDEO_TS/VTS_40_0.IFO", nullptr},
        {"/VIDEO_TS/vts_01_0.ifo", nullptr},
        {"/VIDEO_TS/VTS_01_0.IF", nullptr},
        {"/VIDEO_TS/VTS_01_0.IFOX", nullptr}}},
      {"40 children added",
       [&] {
         for (int i = 0; i < 40; ++i) AddChild(folder.get(), MakeStreamFile("LATE" + std::to_string(i), "late").get());
       },
       {{"/VIDEO_TS/LATE0", "late"}, {"/VIDEO_TS/LATE39", "late"}, {"/VIDEO_TS/VTS_39_0.IFO", "VTS_39_0.IFO"}}},
      {"a child renamed",
       [&] { files[3]->SetName("RENAMED.IFO"); },
       {{"/VIDEO_TS/VTS_03_0.IFO", nullptr}, {"/VIDEO_TS/RENAMED.IFO", "VTS_03_0.IFO"}}},
      {"a child renamed to the name of a later one",
       [&] { files[5]->SetName("VTS_06_0.IFO"); },
       {{"/VIDEO_TS/VTS_05_0.IFO", nullptr}, {"/VIDEO_TS/VTS_06_0.IFO", "VTS_05_0.IFO"}}},
      {"a child of two folders renamed",
       [&] { files[10]->SetName("SHARED.IFO"); },
       {{"/VIDEO_TS/SHARED.IFO", "VTS_10_0.IFO"},
        {"/OTHER/SHARED.IFO", "VTS_10_0.IFO"},
        {"/OTHER/VTS_10_0.IFO", nullptr}}},
      {"the first of two equal names removed",
       [&] { EXPECT_TRUE(list->RemoveAt(positionOf(files[7].get()))); },
       {{"/VIDEO_TS/VTS_07_0.IFO", "second"}, {"/VIDEO_TS/VTS_08_0.IFO", "VTS_08_0.IFO"}}},
      {"a node of another implementation added",
       [&] { AddChild(folder.get(), foreign.get()); },
       {{"/VIDEO_TS/FOREIGN.BIN", "foreign"}, {"/VIDEO_TS/VTS_39_0.IFO", "VTS_39_0.IFO"}}},
      {"the node of another implementation renamed",
       [&] { foreign->SetName("ELSEWHERE.BIN"); },
       {{"/VIDEO_TS/FOREIGN.BIN", nullptr}, {"/VIDEO_TS/ELSEWHERE.BIN", "foreign"}}},
      {"the node of another implementation removed",
       [&] { EXPECT_TRUE(list->RemoveAt(positionOf(foreign.get()))); },
       {{"/VIDEO_TS/ELSEWHERE.BIN", nullptr},
        {"/VIDEO_TS/VTS_38_0.IFO", "VTS_38_0.IFO"},
        {"/VIDEO_TS/RENAMED.IFO", "VTS_03_0.IFO"}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    for (const auto& [path, bytes] : step.found) {
      SCOPED_TRACE(path);
      NodeRef found = Find(root.get(), path);
      if (bytes == nullptr) {
        EXPECT_FALSE(found);
        continue;
      }
      ASSERT_TRUE(found);
      auto* stream = static_cast<MemoryStream*>(found->GetStream());
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(stream->bytes(), bytes);
    }
  }
  // The foreign node itself is what the look-up hands out.
  AddChild(folder.get(), foreign.get());
  EXPECT_EQ(Find(root.get(), "/VIDEO_TS/ELSEWHERE.BIN").get(), foreign.get());
}

TEST_F(DataNodeTest, SizeFollowsTheSourceKind) {
  testsupport::TempDir dir;
  const std::string onDisk = dir.WriteFile("VTS_01_1.VOB", std::string(5000, 'v')).u8string();
  const std::string missing = (dir / "missing.vob").u8string();

  NodeRef diskFile = MakeDiskFile("VTS_01_1.VOB", onDisk);
  NodeRef missingFile = MakeDiskFile("missing.vob", missing);
  NodeRef setDiskFile = MakeDiskFile("VTS_01_1.VOB", onDisk);
  setDiskFile->SetSize(2048);
  NodeRef streamFile = MakeStreamFile("A", std::string(3000, 's'));
  streamFile->SetSize(1);  // the stream's own size wins
  NodeRef noStream = MakeStreamFile("B", static_cast<quarn::burner::IDataStream*>(nullptr));
  NodeRef filler = NodeRef::Adopt(Library::CreateDataFile());
  filler->SetSourceKind(3);
  filler->SetSize(std::int64_t{1048576} * 2048);
  NodeRef negative = NodeRef::Adopt(Library::CreateDataFile());
  negative->SetSourceKind(3);
  negative->SetSize(-4096);
  NodeRef folder = MakeFolder("F");
  folder->SetSize(4096);

  struct Case {
    const char* what;
    IDataFile* node;
    std::int64_t size;
  };
  const Case cases[] = {
      {"kind 0, size from disk", diskFile.get(), 5000}, {"kind 0, file missing", missingFile.get(), -1},
      {"kind 0, size set", setDiskFile.get(), 2048},    {"kind 1, the stream's size", streamFile.get(), 3000},
      {"kind 1 without a stream", noStream.get(), -1},  {"filler above 2 GiB", filler.get(), std::int64_t{2147483648}},
      {"negative size taken as 0", negative.get(), 0},  {"folder", folder.get(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.node->GetSize(), c.size) << c.what;
}

}  // namespace

namespace {

std::string RecordedOf(IDataFile* node) {
  std::int64_t count = -1;
  const void* bytes = quarn::burner::GetRecordedSourceBytes(node, &count);
  if (bytes == nullptr) return count == 0 ? "(none)" : "(none, count " + std::to_string(count) + ")";
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

// The bytes recorded for a file on disk go with the node's copies and stay
// with its file: another source path drops them, the same one keeps them.
TEST_F(DataNodeTest, RecordedSourceBytesFollowTheNodesFile) {
  NodeRef file = MakeDiskFile("VTS_01_0.IFO", "/discs/one/VIDEO_TS/VTS_01_0.IFO");
  EXPECT_EQ(RecordedOf(file.get()), "(none)");
  ASSERT_TRUE(quarn::burner::RecordSourceBytes(file.get(), "DVDVIDEO-VTS", 12));
  EXPECT_EQ(RecordedOf(file.get()), "DVDVIDEO-VTS");
  NodeRef copy = NodeRef::Adopt(file->CloneNode(0));
  EXPECT_EQ(RecordedOf(copy.get()), "DVDVIDEO-VTS");
  ASSERT_TRUE(quarn::burner::RecordSourceBytes(file.get(), "", 0));
  EXPECT_EQ(RecordedOf(file.get()), "") << "an empty record is a record";
  EXPECT_EQ(RecordedOf(copy.get()), "DVDVIDEO-VTS") << "a copy keeps what it was made with";
  copy->SetSourcePath("/discs/one/VIDEO_TS/VTS_01_0.IFO");
  EXPECT_EQ(RecordedOf(copy.get()), "DVDVIDEO-VTS");
  copy->SetSourcePath("/discs/two/VIDEO_TS/VTS_01_0.IFO");
  EXPECT_EQ(RecordedOf(copy.get()), "(none)");

  quarn::Ref<MemoryStream> stream = MemoryStream::Make("0123456789");
  NodeRef streamed = MakeStreamFile("VTS_01_0.BUP", stream.get(), nullptr);
  NodeRef folder = MakeFolder("VIDEO_TS");
  NodeRef foreign = ForeignNode::Wrap(MakeDiskFile("VIDEO_TS.IFO", "/discs/one/VIDEO_TS/VIDEO_TS.IFO").get());
  for (IDataFile* node : {streamed.get(), folder.get(), foreign.get(), static_cast<IDataFile*>(nullptr)}) {
    EXPECT_FALSE(quarn::burner::RecordSourceBytes(node, "x", 1));
    EXPECT_EQ(RecordedOf(node), "(none)");
  }
  EXPECT_FALSE(quarn::burner::RecordSourceBytes(file.get(), nullptr, 1));
  EXPECT_FALSE(quarn::burner::RecordSourceBytes(file.get(), "x", -1));
  EXPECT_EQ(RecordedOf(file.get()), "") << "a refused record leaves the one before";
  EXPECT_NE(quarn::burner::GetRecordedSourceBytes(file.get(), nullptr), nullptr);
}

}  // namespace
