// The reader frame: opening, the three states, the flags, Close, and the
// big-endian helpers.
#include <gtest/gtest.h>

#include <string>

#include "ifo/BigEndian.h"
#include "ifo/ParseOutcome.h"

namespace {

using testsupport::MakeStreamNode;
using testsupport::VmgIfoBuilder;
using testsupport::VtsIfoBuilder;

TEST(BigEndian, DecodesMostSignificantByteFirst) {
  const std::uint8_t two[2] = {0x01, 0x02};
  const std::uint8_t twoHigh[2] = {0xFF, 0xFE};
  const std::uint8_t four[4] = {0x00, 0x00, 0x08, 0x00};
  const std::uint8_t fourHigh[4] = {0xFE, 0xDC, 0xBA, 0x98};
  EXPECT_EQ(FromBigEndian16(two), 0x0102u);
  EXPECT_EQ(FromBigEndian16(twoHigh), 0xFFFEu);
  EXPECT_EQ(FromBigEndian32(four), 2048u);
  EXPECT_EQ(FromBigEndian32(fourHigh), 0xFEDCBA98u);
}

TEST(IfoFrame, ClosedReaderAnswersAsClosed) {
  VMGMIfoFileImpl reader;
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.IsValid());
  EXPECT_FALSE(reader.HasSizeError());
  EXPECT_FALSE(reader.HasValueError());
  EXPECT_FALSE(reader.HasTitleSearchError());
  EXPECT_EQ(reader.GetInfo(), nullptr);
  EXPECT_EQ(reader.GetDataFile(), nullptr);
  EXPECT_EQ(reader.GetSizeInSectors(), -1);
  EXPECT_EQ(reader.GetSize(), -1);
  EXPECT_FALSE(reader.Parse());
  EXPECT_TRUE(reader.IsValid());  // nothing to parse, nothing recorded
}

TEST(IfoFrame, EmptyFileOpensWithASizeError) {
  for (const bool titleSet : {false, true}) {
    auto node = MakeStreamNode("");
    VMGMIfoFileImpl vmg;
    VTSIfoFileImpl vts;
    IfoFileImpl& reader = titleSet ? static_cast<IfoFileImpl&>(vts) : vmg;
    EXPECT_TRUE(reader.OpenDataFile(node->node.get()));
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_FALSE(reader.IsValid());
    EXPECT_TRUE(reader.HasSizeError());
    EXPECT_FALSE(reader.HasValueError());
    EXPECT_EQ(reader.GetSizeInSectors(), 0);
    EXPECT_EQ(reader.GetSize(), 0);
    EXPECT_EQ(vmg.GetInfo(), nullptr);
    EXPECT_EQ(vts.GetInfo(), nullptr);
    EXPECT_FALSE(vmg.HasTitleSearchError());
  }
}

TEST(IfoFrame, SizeInSectorsRoundsDown) {
  struct Case {
    std::size_t bytes;
    std::int32_t sectors;
  };
  for (const Case c : {Case{2047, 0}, Case{2048, 1}, Case{2049, 1}, Case{3 * 2048 + 5, 3}}) {
    auto node = MakeStreamNode(std::string(c.bytes, '\0'));
    VTSIfoFileImpl reader;
    ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
    EXPECT_EQ(reader.GetSizeInSectors(), c.sectors) << c.bytes;
    EXPECT_EQ(reader.GetSize(), static_cast<std::int64_t>(c.bytes));
  }
}

// A wrong identifier in a complete management table is a value error only, and
// a failed parse leaves the file open: sizes and node still answer.
TEST(IfoFrame, FailedParseKeepsTheFileOpenWithoutARecord) {
  VmgIfoBuilder builder;
  builder.identifier = "DVDVIDEO-VTS";
  auto node = MakeStreamNode(builder.Build());
  VMGMIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_FALSE(reader.IsValid());
  EXPECT_TRUE(reader.HasValueError());
  EXPECT_FALSE(reader.HasSizeError());
  EXPECT_FALSE(reader.HasTitleSearchError());
  EXPECT_EQ(reader.GetInfo(), nullptr);
  EXPECT_EQ(reader.GetSizeInSectors(), 3);
  EXPECT_EQ(reader.GetDataFile(), node->node.get());
}

TEST(IfoFrame, CloseClearsEverythingAndTheReaderOpensAgain) {
  VmgIfoBuilder bad;
  bad.titles[0].angleCount = 0;  // a value error inside TT_SRPT: both flags that can be set
  auto badNode = MakeStreamNode(bad.Build());
  auto goodNode = MakeStreamNode(VmgIfoBuilder().Build());
  VMGMIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(badNode->node.get()));
  ASSERT_TRUE(reader.HasValueError());
  ASSERT_TRUE(reader.HasTitleSearchError());

  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.IsValid());
  EXPECT_FALSE(reader.HasValueError());
  EXPECT_FALSE(reader.HasSizeError());
  EXPECT_FALSE(reader.HasTitleSearchError());
  EXPECT_EQ(reader.GetInfo(), nullptr);
  EXPECT_EQ(reader.GetDataFile(), nullptr);

  ASSERT_TRUE(reader.OpenDataFile(goodNode->node.get()));
  EXPECT_TRUE(reader.IsValid());
  ASSERT_NE(reader.GetInfo(), nullptr);
  EXPECT_EQ(reader.GetDataFile(), goodNode->node.get());
  reader.Close();
  EXPECT_EQ(reader.GetInfo(), nullptr);
}

// Parse never clears a flag; a second Parse of the same opening adds nothing
// but keeps the first failure.
TEST(IfoFrame, ParseAgainKeepsTheFirstFailure) {
  VtsIfoBuilder builder;
  builder.vobuLastByte = 5;
  auto node = MakeStreamNode(builder.Build());
  VTSIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  ASSERT_TRUE(reader.HasValueError());
  EXPECT_FALSE(reader.Parse());
  EXPECT_TRUE(reader.HasValueError());
  EXPECT_FALSE(reader.HasSizeError());
  EXPECT_EQ(reader.GetInfo(), nullptr);
}

TEST(IfoFrame, OpensByPathBelowAFolder) {
  auto ifo = MakeStreamNode(VtsIfoBuilder().Build(), "VTS_01_0.IFO");
  auto videoTs = testsupport::MakeFolder("VIDEO_TS", {ifo->node.get()});
  VTSIfoFileImpl reader;
  EXPECT_FALSE(reader.Open(videoTs->node.get(), u"/VTS_02_0.IFO"));
  EXPECT_FALSE(reader.IsOpen());
  ASSERT_TRUE(reader.Open(videoTs->node.get(), u"/VTS_01_0.IFO"));
  EXPECT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.GetDataFile(), ifo->node.get());
}

// Only the first failure counts, and nothing after it is read: a refused
// management table costs its one read, a refused VTS_PTT_SRPT stops before VTS_PGCIT.
TEST(IfoFrame, TablesAfterTheFailingOneAreNotRead) {
  VtsIfoBuilder badMat;
  badMat.identifier = "DVDVIDEO-VMG";
  VtsIfoBuilder badPtt;
  badPtt.pttTitleCount = 0;
  struct Case {
    const char* name;
    const VtsIfoBuilder* builder;
    std::int64_t seeks;
    std::int64_t reads;
  };
  for (const Case c : {Case{"VTSI_MAT refused", &badMat, 1, 1}, Case{"VTS_PTT_SRPT refused", &badPtt, 2, 2}}) {
    auto node = MakeStreamNode(c.builder->Build());
    VTSIfoFileImpl reader;
    ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
    EXPECT_TRUE(reader.HasValueError()) << c.name;
    EXPECT_EQ(reader.GetParseCost().seeks, c.seeks) << c.name;
    EXPECT_EQ(reader.GetParseCost().readCalls, c.reads) << c.name;
  }
}

TEST(IfoFrame, NullNodeDoesNotOpen) {
  VTSIfoFileImpl reader;
  EXPECT_FALSE(reader.OpenDataFile(nullptr));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.Open(nullptr, u"/VTS_01_0.IFO"));
  EXPECT_FALSE(reader.IsOpen());
}

}  // namespace
