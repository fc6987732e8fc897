// The image reader on images with sectors the system cannot read: each such
// sector is a read-error finding with the system's words, and nothing that
// lay there is told as missing or wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "support/FailingImage.h"
#include "support/ImageCheck.h"
#include "support/TempDir.h"

namespace {

using quarn::burner::DiscImageFinding;
using quarn::burner::Library;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kSector = 2048;

std::uint32_t Le32(const Bytes& b, std::int64_t at) {
  const auto i = static_cast<std::size_t>(at);
  return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (std::uint32_t{b[i + 3]} << 24);
}

// Sectors `first` to `last`, both included.
std::set<std::int64_t> SectorRun(std::int64_t first, std::int64_t last) {
  std::set<std::int64_t> sectors;
  for (std::int64_t s = first; s <= last; ++s) sectors.insert(s);
  return sectors;
}

class ReadErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("src/VIDEO_TS/VIDEO_TS.IFO", testsupport::Pattern("vmg", 12 * kSector));
    dir_.WriteFile("src/VIDEO_TS/VIDEO_TS.BUP", testsupport::Pattern("vmg", 12 * kSector));
    dir_.WriteFile("src/VIDEO_TS/VTS_01_0.IFO", testsupport::Pattern("vts", 10 * kSector));
    dir_.WriteFile("src/VIDEO_TS/VTS_01_1.VOB", testsupport::Pattern("title", 300 * kSector));
    dir_.WriteFile("src/VIDEO_TS/VTS_01_0.BUP", testsupport::Pattern("vts", 10 * kSector));
    dir_.WriteFile("src/notes.txt", "a few bytes");
    quarn::Ref<quarn::burner::IDataDisc> disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(Library::CreateDataDisc());
    ASSERT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
    ASSERT_TRUE(disc->LoadFolder((dir_.path() / "src").u8string().c_str(), 0));
    quarn::burner::ImageWriteOptions options;
    options.timestamp = 1700000000;
    const auto path = dir_.path() / "image.iso";
    ASSERT_TRUE(disc->WriteImage(path.u8string().c_str(), &options)) << disc->GetImageErrorText();
    image_ = testsupport::ReadWholeFile(path);
    parsed_ = testsupport::ParseImage(image_);
    ASSERT_TRUE(parsed_.errors.empty());
  }

  std::int64_t sectors() const { return static_cast<std::int64_t>(image_.size()) / kSector; }
  std::vector<std::int64_t> Tags(std::uint16_t id) const {
    return testsupport::UdfTagSectors(image_, id, parsed_.partitionStart);
  }

  testsupport::TempDir dir_;
  Bytes image_;
  testsupport::ParsedImage parsed_;
};

TEST_F(ReadErrorTest, TheSoundImageReadsWithoutFindings) {
  bool opened = false;
  const quarn::Ref<quarn::burner::IDiscImage> reader = testsupport::OpenFailingImage(image_, {}, &opened);
  ASSERT_TRUE(opened) << reader->GetOpenErrorText();
  EXPECT_EQ(reader->GetFindingCount(), 0u);
}

// Each place of the metadata unreadable in turn: the image still opens (the
// other file system, or the other copy, stands in), every finding is a
// read-error at one of the sectors that fail, and at least one is there.
TEST_F(ReadErrorTest, AnUnreadableSectorIsToldAsUnreadableAndNothingElseIsClaimedOfIt) {
  const std::int64_t n = sectors();
  const std::uint32_t mainSequence = Le32(image_, 256 * kSector + 20);
  const std::uint32_t mainLength = Le32(image_, 256 * kSector + 16) / kSector;
  const std::vector<std::int64_t> integrity = Tags(9);
  const std::vector<std::int64_t> fileSet = Tags(256);
  const std::vector<std::int64_t> fileEntries = Tags(261);
  ASSERT_FALSE(integrity.empty());
  ASSERT_EQ(fileSet.size(), 1u);
  ASSERT_GE(fileEntries.size(), 3u);
  std::int64_t terminator = -1;
  for (std::int64_t s = 16; s < 32 && terminator < 0; ++s)
    if (image_[static_cast<std::size_t>(s * kSector)] == 255) terminator = s;
  ASSERT_GT(terminator, 16);
  const std::int64_t pathTableL = Le32(image_, 16 * kSector + 140);

  struct Case {
    const char* what;
    std::set<std::int64_t> unreadable;
    const char* notClaimed;  // the finding a failed read gave before
  };
  const Case cases[] = {
      {"the UDF anchor at sector 256", {256}, "udf-anchor-256-missing"},
      {"the UDF anchor at the image's end", {n - 1}, "udf-anchor-missing"},
      {"both places of a closing anchor", {n - 1, n - 257}, "udf-anchor-missing"},
      {"the main volume descriptor sequence", SectorRun(mainSequence, mainSequence + mainLength - 1),
       "udf-vds-incomplete"},
      {"the integrity sequence", {integrity.front()}, "udf-integrity-missing"},
      {"the file set descriptor", {fileSet.front()}, "udf-file-set-missing"},
      {"a file's UDF file entry", {fileEntries.back()}, "udf-entry-unreadable"},
      {"the ISO 9660 terminator", {terminator}, "iso-terminator-missing"},
      {"the type L path table", {pathTableL}, "iso-path-table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool opened = false;
    const quarn::Ref<quarn::burner::IDiscImage> reader = testsupport::OpenFailingImage(image_, c.unreadable, &opened);
    ASSERT_TRUE(opened) << reader->GetOpenErrorText();
    std::size_t readErrors = 0;
    for (std::uint32_t i = 0; i < reader->GetFindingCount(); ++i) {
      DiscImageFinding f{};
      ASSERT_TRUE(reader->GetFinding(i, &f));
      EXPECT_NE(std::string(f.check), c.notClaimed) << f.text;
      EXPECT_EQ(std::string(f.check), "read-error") << f.text;
      if (std::string(f.check) != "read-error") continue;
      ++readErrors;
      EXPECT_EQ(f.severity, quarn::burner::kDiscFindingError);
      EXPECT_EQ(c.unreadable.count(f.sector), 1u) << f.sector;
      EXPECT_EQ(f.actual, f.sector);
      EXPECT_EQ(std::string(f.text),
                "The image cannot be read at sector " + std::to_string(f.sector) + ": " + testsupport::IoErrorWords());
    }
    EXPECT_GE(readErrors, 1u);
  }
}

// An image whose metadata cannot be read at all holds no file system this
// reader can tell: Open fails with the sector and the system's words, not
// with "no file system".
TEST_F(ReadErrorTest, AnImageWhoseMetadataCannotBeReadFailsToOpenWithTheSystemsWords) {
  bool opened = true;
  const quarn::Ref<quarn::burner::IDiscImage> reader =
      testsupport::OpenFailingImage(image_, SectorRun(16, parsed_.lastMetadataSector), &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(std::string(reader->GetOpenErrorText()),
            "Cannot read the image \"damaged.iso\" at sector 16: " + testsupport::IoErrorWords());
}

}  // namespace
