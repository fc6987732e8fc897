// DVD file access: DVDFileImpl over files on disk and over node streams.
#include "fileaccess/DVDFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ifo/VMGMIfoFileImpl.h"
#include "io/Exception.h"
#include "io/FileStream.h"
#include "quarn/burner/Sector.h"
#include "support/IfoBuilder.h"
#include "support/TempDir.h"

namespace {

using testsupport::MakeDiskNode;
using testsupport::MakeFolder;
using testsupport::MakeStreamNode;
using testsupport::NodeHolder;

std::string Pattern(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  return bytes;
}

enum class Source { Disk, Stream };

// One file of `bytes` as a node of either source kind; the disk file lives in `dir`.
std::unique_ptr<NodeHolder> MakeNode(Source source, const std::string& bytes, const testsupport::TempDir& dir,
                                     const std::string& name = "FILE.VOB") {
  if (source == Source::Stream) return MakeStreamNode(bytes, name);
  return MakeDiskNode(dir.WriteFile(name, bytes).u8string(), name);
}

class DVDFileSourceTest : public ::testing::TestWithParam<Source> {
 protected:
  testsupport::TempDir dir_;
};

TEST_P(DVDFileSourceTest, SizeInSectorsRoundsDown) {
  struct Case {
    std::size_t bytes;
    std::int32_t sectors;
  };
  for (const Case c : {Case{0, 0}, Case{2047, 0}, Case{2048, 1}, Case{4096, 2}, Case{4097, 2}}) {
    auto node = MakeNode(GetParam(), Pattern(c.bytes), dir_, "F" + std::to_string(c.bytes));
    DVDFileImpl file;
    ASSERT_TRUE(file.OpenDataFile(node->node.get())) << c.bytes;
    EXPECT_EQ(file.GetSize(), static_cast<std::int64_t>(c.bytes));
    EXPECT_EQ(file.GetSizeInSectors(), c.sectors) << c.bytes;
    EXPECT_EQ(file.GetDataFile(), node->node.get());
  }
}

TEST_P(DVDFileSourceTest, SeeksAndReadsBytes) {
  const std::string bytes = Pattern(5000);
  auto node = MakeNode(GetParam(), bytes, dir_);
  DVDFileImpl file;
  ASSERT_TRUE(file.OpenDataFile(node->node.get()));
  char buffer[16] = {};
  ASSERT_TRUE(file.Seek(4090));
  EXPECT_EQ(file.Read(buffer, 16), 16);
  EXPECT_EQ(std::memcmp(buffer, bytes.data() + 4090, 16), 0);
  ASSERT_TRUE(file.Seek(4995));
  EXPECT_EQ(file.Read(buffer, 16), 5);  // what is left
  EXPECT_EQ(file.Read(buffer, 16), 0);  // at the end
  ASSERT_TRUE(file.Seek(0));
  EXPECT_EQ(file.Read(buffer, 4), 4);
  EXPECT_EQ(std::memcmp(buffer, bytes.data(), 4), 0);
  EXPECT_FALSE(file.Seek(-1));
}

TEST_P(DVDFileSourceTest, SecondOpeningClosesTheFirst) {
  auto first = MakeNode(GetParam(), Pattern(3000), dir_, "A.VOB");
  auto second = MakeNode(GetParam(), Pattern(100), dir_, "B.VOB");
  DVDFileImpl file;
  ASSERT_TRUE(file.OpenDataFile(first->node.get()));
  ASSERT_TRUE(file.OpenDataFile(second->node.get()));
  EXPECT_EQ(file.GetDataFile(), second->node.get());
  EXPECT_EQ(file.GetSize(), 100);
  // A failed opening leaves the object closed, not on the earlier file.
  auto missing = MakeDiskNode((dir_ / "MISSING.VOB").u8string());
  EXPECT_FALSE(file.OpenDataFile(missing->node.get()));
  EXPECT_EQ(file.GetSize(), -1);
  EXPECT_EQ(file.GetDataFile(), nullptr);
}

TEST_P(DVDFileSourceTest, OpensByPathBelowAFolder) {
  auto ifo = MakeNode(GetParam(), Pattern(2049), dir_, "VIDEO_TS.IFO");
  auto videoTs = MakeFolder("VIDEO_TS", {ifo->node.get()});
  auto root = MakeFolder("", {videoTs->node.get()});
  DVDFileImpl file;
  ASSERT_TRUE(file.Open(root->node.get(), u"/VIDEO_TS/VIDEO_TS.IFO"));
  EXPECT_EQ(file.GetDataFile(), ifo->node.get());
  EXPECT_EQ(file.GetSizeInSectors(), 1);
  // A path that names nothing leaves the object as it was: still open on the IFO.
  EXPECT_FALSE(file.Open(root->node.get(), u"/VIDEO_TS/VIDEO_TS.BUP"));
  EXPECT_FALSE(file.Open(root->node.get(), u"/video_ts/VIDEO_TS.IFO"));
  EXPECT_EQ(file.GetDataFile(), ifo->node.get());
  EXPECT_EQ(file.GetSize(), 2049);
}

// Reads and seeks in every pattern the readers use, across the edges of the
// read-ahead block of a disk file: the bytes must be those of the file at the
// position asked for, and a read may come up short only at the end.
TEST_P(DVDFileSourceTest, ReadsAnywhereGiveTheFilesBytes) {
  const std::int64_t block = DVDFileInput::kReadAhead;
  const std::string bytes = Pattern(static_cast<std::size_t>(3 * block + 777));
  auto node = MakeNode(GetParam(), bytes, dir_, "BIG.VOB");
  DVDFileImpl file;
  ASSERT_TRUE(file.OpenDataFile(node->node.get()));
  struct Step {
    std::int64_t seek;  // -1: read on from where the last read ended
    std::int32_t count;
  };
  const Step steps[] = {
      {0, 8},
      {-1, 12},
      {block - 4, 8},
      {-1, 3},
      {2, 2},
      {block, 1},
      {10, static_cast<std::int32_t>(2 * block + 5)},
      {-1, 100},
      {block * 3, static_cast<std::int32_t>(block)},
      {block * 3 + 700, 500},
      {block * 3 + 777, 4},
      {block - 1, 2},
      {block * 2 - 1, static_cast<std::int32_t>(block + 2)},
      {0, 0},
  };
  std::int64_t position = 0;
  for (const Step& step : steps) {
    if (step.seek >= 0) {
      ASSERT_TRUE(file.Seek(step.seek)) << step.seek;
      position = step.seek;
    }
    std::string got(static_cast<std::size_t>(step.count), '\xAA');
    const std::int32_t n = file.Read(&got[0], step.count);
    const std::int64_t expected =
        std::min<std::int64_t>(step.count, static_cast<std::int64_t>(bytes.size()) - position);
    ASSERT_EQ(n, expected) << "at " << position << " for " << step.count;
    EXPECT_EQ(got.substr(0, static_cast<std::size_t>(n)),
              bytes.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(n)))
        << "at " << position << " for " << step.count;
    position += n;
  }
}

// Batches of far reads, large ones spread over threads where the source reads
// shared: each read lands in its own sector of the buffer with what the file
// holds there, a read at the end delivers what is left, and the reader serves
// batch after batch, large and small.
TEST_P(DVDFileSourceTest, SectorReaderDeliversEachReadOfEveryBatch) {
  constexpr std::size_t kSector = quarn::burner::kSectorSize;
  const std::string bytes = Pattern(700 * kSector + 100);
  auto node = MakeNode(GetParam(), bytes, dir_);
  DVDFileImpl file;
  ASSERT_TRUE(file.OpenDataFile(node->node.get()));
  EXPECT_EQ(file.ReadsShared(), GetParam() == Source::Disk);
  SectorReader reader;
  for (const std::size_t count : {std::size_t{600}, std::size_t{5}, std::size_t{1200}}) {
    SCOPED_TRACE(count);
    std::vector<SectorRead> reads;
    for (std::size_t i = 0; i < count; ++i) {
      // Sectors out of order, some twice, and the last, partial one.
      const std::size_t sector = (i * 389 + count) % 701;
      reads.push_back({&file, static_cast<std::int64_t>(sector * kSector), static_cast<std::int32_t>(kSector)});
    }
    std::vector<std::uint8_t> buffer(count * kSector, 0xEE);
    std::vector<std::int32_t> got(count, -2);
    reader.Read(reads.data(), count, buffer.data(), got.data());
    for (std::size_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(reads[i].position);
      const std::size_t due = std::min(kSector, bytes.size() - at);
      ASSERT_EQ(got[i], static_cast<std::int32_t>(due)) << i;
      ASSERT_EQ(std::memcmp(buffer.data() + i * kSector, bytes.data() + at, due), 0) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DVDFileSourceTest, ::testing::Values(Source::Disk, Source::Stream),
                         [](const ::testing::TestParamInfo<Source>& info) {
                           return info.param == Source::Disk ? std::string("Disk") : std::string("Stream");
                         });

TEST(DVDFile, BytesAreHeldOnlyForAFileReadWhole) {
  testsupport::TempDir dir;
  const std::string bytes = Pattern(5000);
  auto disk = MakeNode(Source::Disk, bytes, dir, "VTS_01_0.IFO");
  auto stream = MakeNode(Source::Stream, bytes, dir, "VTS_02_0.IFO");
  auto big = MakeNode(Source::Disk, bytes, dir, "BIG.IFO");
  DVDFileImpl file;
  EXPECT_EQ(file.GetBytes(), nullptr);  // closed
  ASSERT_TRUE(file.OpenDataFileWhole(disk->node.get(), 1 << 20));
  ASSERT_NE(file.GetBytes(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBytes()), static_cast<std::size_t>(file.GetSize())),
            bytes);
  // A file that reads from its source holds nothing: too long to be read whole, opened plainly, or a stream.
  ASSERT_TRUE(file.OpenDataFileWhole(big->node.get(), 4999));
  EXPECT_EQ(file.GetBytes(), nullptr);
  ASSERT_TRUE(file.OpenDataFile(disk->node.get()));
  EXPECT_EQ(file.GetBytes(), nullptr);
  ASSERT_TRUE(file.OpenDataFileWhole(stream->node.get(), 1 << 20));
  EXPECT_EQ(file.GetBytes(), nullptr);
  file.Close();
  EXPECT_EQ(file.GetBytes(), nullptr);
}

TEST(DVDFile, ClosedObjectAnswersAsClosed) {
  DVDFileImpl file;
  char buffer[4];
  EXPECT_EQ(file.GetSize(), -1);
  EXPECT_EQ(file.GetSizeInSectors(), -1);
  EXPECT_EQ(file.Read(buffer, 4), 0);
  EXPECT_FALSE(file.Seek(0));
  EXPECT_EQ(file.GetDataFile(), nullptr);
  file.Close();  // harmless
  EXPECT_EQ(file.GetSize(), -1);
}

TEST(DVDFile, NodesThatCannotOpen) {
  testsupport::TempDir dir;
  auto deleted = MakeDiskNode(dir.WriteFile("GONE.IFO", "x").u8string());
  std::filesystem::remove(dir / "GONE.IFO");
  auto noStream = MakeStreamNode("abc");
  noStream->node->SetStream(nullptr, nullptr);
  auto filler = MakeStreamNode("abc");
  filler->node->SetSourceKind(quarn::burner::kSourceKindFiller);
  auto refused = MakeStreamNode("abc");
  refused->stream->refuseOpen = true;
  auto unknownLength = MakeStreamNode("abc");
  unknownLength->stream->reportedSize = -1;
  auto folder = MakeDiskNode(dir.path().u8string());

  const struct {
    const char* name;
    quarn::burner::IDataFile* node;
  } cases[] = {{"source file deleted", deleted->node.get()},
               {"stream node without a stream", noStream->node.get()},
               {"filler node", filler->node.get()},
               {"stream refuses to open", refused->node.get()},
               {"stream of unknown length", unknownLength->node.get()},
               {"a directory on disk", folder->node.get()},
               {"no node", nullptr}};
  for (const auto& c : cases) {
    DVDFileImpl file;
    EXPECT_FALSE(file.OpenDataFile(c.node)) << c.name;
    EXPECT_EQ(file.GetSize(), -1) << c.name;
    EXPECT_EQ(file.GetDataFile(), nullptr) << c.name;
  }
  // The refused stream was closed again after its failed opening.
  EXPECT_EQ(refused->stream->opens, 1);
  EXPECT_EQ(refused->stream->closes, 1);
  EXPECT_EQ(unknownLength->stream->closes, 1);
}

// Each stream call carries the node's context; the source holds a reference on
// the node while it exists; closing closes the stream once.
TEST(DVDFile, StreamSourceUsesTheNodesContextAndReference) {
  auto node = MakeStreamNode(Pattern(100));
  std::vector<std::string> log;
  node->stream->log = &log;
  const std::int32_t before = node->node->GetRefCount();
  {
    DVDFileImpl file;
    ASSERT_TRUE(file.OpenDataFile(node->node.get()));
    EXPECT_EQ(node->node->GetRefCount(), before + 1);
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, 8), 8);
    EXPECT_EQ(node->stream->lastContext, node->node->GetStreamContext());
    auto other = MakeStreamNode("x");
    other->stream->log = &log;
    other->stream->tag = "other";
    ASSERT_TRUE(file.OpenDataFile(other->node.get()));
    EXPECT_EQ(node->node->GetRefCount(), before);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"stream.Open", "stream.Close", "other.Open", "other.Close"}));
}

// A stream's short read is reported as short; a stream that fails, or claims
// more than it was asked for, gives -1.
TEST(DVDFile, StreamReadReportsWhatWasDelivered) {
  struct Case {
    const char* name;
    int maxChunk;
    int overReport;
    bool fail;
    std::int32_t expected;
  };
  for (const Case c : {Case{"full read", 0, 0, false, 64}, Case{"short read", 10, 0, false, 10},
                       Case{"claims more than asked", 0, 1, false, -1}, Case{"fails", 0, 0, true, -1}}) {
    auto node = MakeStreamNode(Pattern(100));
    node->stream->maxChunk = c.maxChunk;
    node->stream->overReport = c.overReport;
    node->stream->failReads = c.fail;
    DVDFileImpl file;
    ASSERT_TRUE(file.OpenDataFile(node->node.get()));
    char buffer[64];
    EXPECT_EQ(file.Read(buffer, 64), c.expected) << c.name;
  }
}

// A stream that delivers less than it promised reads like a truncated file: the
// information-file reader stops with a size error instead of parsing bytes that
// were never filled.
TEST(DVDFile, TruncatedStreamIsASizeErrorForTheReaders) {
  const std::string bytes = testsupport::VmgIfoBuilder().Build();
  struct Case {
    const char* name;
    std::size_t delivered;
    int maxChunk;
    bool valid;
  };
  for (const Case c :
       {Case{"whole file", bytes.size(), 0, true}, Case{"reads in chunks of 100", bytes.size(), 100, false},
        Case{"stream ends inside TT_SRPT", 2048 + 10, 0, false}}) {
    auto node = MakeStreamNode(bytes.substr(0, c.delivered));
    node->stream->reportedSize = static_cast<std::int64_t>(bytes.size());
    node->stream->maxChunk = c.maxChunk;
    VMGMIfoFileImpl reader;
    ASSERT_TRUE(reader.OpenDataFile(node->node.get())) << c.name;
    EXPECT_EQ(reader.IsValid(), c.valid) << c.name;
    EXPECT_EQ(reader.HasSizeError(), !c.valid) << c.name;
  }
}

// The information-file readers take a few bytes per call; a stream node is read
// ahead in blocks, so a whole file read 4 bytes at a time (with seeks back and
// forth inside it) costs a call into the stream per block, not per read.
TEST(DVDFile, SmallStreamReadsAreServedFromBlocks) {
  const std::string bytes = Pattern(1 << 20);
  auto node = MakeStreamNode(bytes);
  DVDFileImpl file;
  ASSERT_TRUE(file.OpenDataFile(node->node.get()));
  std::string read(bytes.size(), '\0');
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    if (at % 8192 == 0) {
      ASSERT_TRUE(file.Seek(static_cast<std::int64_t>(at)));
    }
    ASSERT_EQ(file.Read(&read[at], 4), 4) << at;
  }
  EXPECT_EQ(read, bytes);
  EXPECT_LE(node->stream->reads, static_cast<int>(bytes.size() / (64 * 1024)) + 2);
  // A read at a position of its own reads no more than asked.
  const int before = node->stream->reads;
  char sector[2048];
  ASSERT_EQ(file.ReadAt(4096, sector, sizeof(sector)), 2048);
  EXPECT_EQ(std::string(sector, sizeof(sector)), bytes.substr(4096, 2048));
  EXPECT_EQ(node->stream->reads, before + 1);
}

// A file on disk is opened for reading and shared for reading only.
TEST(DVDFile, DiskFileIsSharedForReading) {
  testsupport::TempDir dir;
  const std::filesystem::path path = dir.WriteFile("VTS_01_1.VOB", Pattern(4096));
  auto node = MakeDiskNode(path.u8string());
  DVDFileImpl file;
  ASSERT_TRUE(file.OpenDataFile(node->node.get()));
  const std::u16string widePath = testsupport::Wide(path);
  auto openWith = [&widePath](quarn::io::FileAccess access) {
    quarn::io::FileStream other(widePath, quarn::io::FileMode::Open, access);
  };
  EXPECT_NO_THROW(openWith(quarn::io::FileAccess::Read));
  EXPECT_THROW(openWith(quarn::io::FileAccess::ReadWrite), quarn::IOException);
  file.Close();
  EXPECT_NO_THROW(openWith(quarn::io::FileAccess::ReadWrite));
}

}  // namespace
