// Image metadata whose cost grows faster than its size: a path table whose
// records each name the one before as parent, a file cut into one-byte extents
// read a few bytes at a time, file entries that share one long chain of
// allocation extent descriptors, a file whose extents repeat one sector. Each
// is bounded by what it costs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datadisc/reader/ImageFileStream.h"
#include "datadisc/reader/ImageRead.h"
#include "datadisc/reader/ImageSource.h"
#include "fuzz/HostileImages.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::burner::DiscImageExtent;
using quarn::burner::DiscImageFinding;
using quarn::burner::IDiscImage;
using quarn::burner::Library;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSector = 2048;

// A path table chain is cut where the directory walk would stop nesting, and its
// paths are paid for: the findings of 5,000 chained records stay a few
// megabytes (without the cut: 5,000 findings whose paths average 5,000 bytes).
TEST(HostileMetadata, PathTableChainIsCutAtTheDepthLimit) {
  testsupport::TempDir dir;
  dir.WriteFile("src/VIDEO_TS/VIDEO_TS.IFO", std::string(4096, 'i'));
  quarn::Ref<quarn::burner::IDataDisc> disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(Library::CreateDataDisc());
  ASSERT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
  ASSERT_TRUE(disc->LoadFolder((dir.path() / "src").u8string().c_str(), 0));
  quarn::burner::ImageWriteOptions options;
  options.timestamp = 1700000000;
  const fs::path good = dir.path() / "good.iso";
  ASSERT_TRUE(disc->WriteImage(good.u8string().c_str(), &options)) << disc->GetImageErrorText();
  Bytes image = testsupport::ReadWholeFile(good);
  image = hostile::ChainPathTables(std::move(image), 5000);
  const fs::path chained = dir.path() / "chained.iso";
  testsupport::WriteWholeFile(chained, image);

  quarn::Ref<IDiscImage> read = quarn::Ref<IDiscImage>::Adopt(Library::CreateDiscImage());
  ASSERT_TRUE(read->Open(chained.u8string().c_str())) << read->GetOpenErrorText();
  std::size_t depthCuts = 0, findingBytes = 0;
  for (std::uint32_t i = 0; i < read->GetFindingCount(); ++i) {
    DiscImageFinding f{};
    ASSERT_TRUE(read->GetFinding(i, &f));
    if (std::string(f.check) == "directory-depth") ++depthCuts;
    findingBytes += std::strlen(f.file) + std::strlen(f.text);
  }
  EXPECT_EQ(depthCuts, 2u);  // once in each table
  EXPECT_LT(findingBytes, std::size_t{8} << 20);
}

// A file cut into one-byte extents (with empty extents between some) reads back
// whole at any position, a few bytes at a time.
TEST(HostileMetadata, FileOfOneByteExtentsReadsAtAnyPosition) {
  // Sector v of the image begins with the byte v, so a one-byte extent can give any byte.
  Bytes image(256 * kSector, 0);
  for (std::size_t v = 0; v < 256; ++v) image[v * kSector] = static_cast<std::uint8_t>(v);
  const std::string content = testsupport::Pattern("extents", 100000);
  std::vector<DiscImageExtent> extents;
  for (std::size_t i = 0; i < content.size(); ++i) {
    extents.push_back({static_cast<std::uint8_t>(content[i]), 1});
    if (i % 7 == 0) extents.push_back({0, 0});
  }
  auto* stream = new quarn::datadisc::ImageFileStream(quarn::datadisc::MemoryImage(image), extents, {},
                                                      static_cast<std::int64_t>(content.size()));
  stream->AddRef();
  ASSERT_TRUE(stream->Open(nullptr));
  std::string read(content.size(), '\0');
  for (std::size_t at = 0; at < content.size(); at += 4) {
    const auto want = static_cast<std::int32_t>(std::min<std::size_t>(4, content.size() - at));
    ASSERT_EQ(stream->Read(&read[at], want, nullptr), want) << at;
  }
  EXPECT_EQ(read, content);
  for (std::int64_t at : {99999, 0, 54321, 7, 8, 99996}) {
    ASSERT_TRUE(stream->Seek(at, nullptr));
    char byte = 0;
    ASSERT_EQ(stream->Read(&byte, 1, nullptr), 1) << at;
    EXPECT_EQ(byte, content[static_cast<std::size_t>(at)]) << at;
  }
  stream->Release();
}

}  // namespace

namespace {

quarn::Ref<IDiscImage> OpenImage(const testsupport::TempDir& dir, const Bytes& bytes) {
  const fs::path path = dir.path() / "hostile.iso";
  testsupport::WriteWholeFile(path, bytes);
  quarn::Ref<IDiscImage> image = quarn::Ref<IDiscImage>::Adopt(Library::CreateDiscImage());
  EXPECT_TRUE(image->Open(path.u8string().c_str())) << image->GetOpenErrorText();
  return image;
}

std::vector<DiscImageFinding> FindingsOf(IDiscImage* image, const char* check) {
  std::vector<DiscImageFinding> found;
  for (std::uint32_t i = 0; i < image->GetFindingCount(); ++i) {
    DiscImageFinding f{};
    if (image->GetFinding(i, &f) && std::string(f.check) == check) found.push_back(f);
  }
  return found;
}

// File entries that all continue in one chain of allocation extent descriptors
// (64 files, a chain of 1,000 each naming one sector 252 times): every extent
// they record is charged, so all files together hold no more extents than the
// metadata budget pays for, whatever the sharing, and reading stops with the
// read-budget finding. Paying for the chain's sectors alone let this image of
// 2.7 MB give 4.5 million extents.
TEST(HostileMetadata, ExtentsOfASharedAllocationChainAreChargedEach) {
  testsupport::TempDir dir;
  const Bytes bytes = hostile::SharedChainImage(64, 1000);
  quarn::Ref<IDiscImage> image = OpenImage(dir, bytes);
  std::uint64_t extents = 0;
  for (std::uint32_t i = 0; i < image->GetFileCount(); ++i) {
    quarn::burner::DiscImageFile file{};
    ASSERT_TRUE(image->GetFile(i, &file));
    extents += file.extentCount;
  }
  EXPECT_GT(extents, 252000u);  // the first file's, whole
  EXPECT_LE(extents, (quarn::datadisc::kMetadataBudgetBase + bytes.size()) / quarn::datadisc::kExtentCost);
  EXPECT_EQ(FindingsOf(image.get(), "read-budget").size(), 1u);
}

// A file whose 252,234 extents all repeat one sector claims 516 MB of an image
// of 2.6 MB: its stream reads it until the image's budget for its files' data
// is spent, then fails, and the findings end with the data-budget finding.
TEST(HostileMetadata, StreamsStopAtTheImagesDataBudget) {
  testsupport::TempDir dir;
  const Bytes bytes = hostile::SharedChainImage(1, 1000);
  quarn::Ref<IDiscImage> image = OpenImage(dir, bytes);
  ASSERT_TRUE(FindingsOf(image.get(), "data-budget").empty());
  quarn::Ref<quarn::burner::IDataFile> root;
  ASSERT_TRUE(image->GetRoot(root.Receive()));
  const quarn::Ref<quarn::burner::IDataFile> file =
      quarn::Ref<quarn::burner::IDataFile>::Adopt(root->FindByPath("/DATA/FILE00001.BIN", 0));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->GetSize(), std::int64_t{252234} * 2048);
  quarn::burner::IDataStream* stream = file->GetStream();
  ASSERT_TRUE(stream->Open(nullptr));
  const std::uint64_t budget = quarn::datadisc::kStreamBudgetBase + quarn::datadisc::kStreamBudgetFactor * bytes.size();
  std::vector<char> piece(1 << 20);
  std::uint64_t total = 0;
  std::int32_t got = 0;
  while ((got = stream->Read(piece.data(), static_cast<std::int32_t>(piece.size()), nullptr)) > 0) total += got;
  stream->Close(nullptr);
  EXPECT_EQ(got, -1);
  EXPECT_LE(total, budget);
  EXPECT_GT(total, budget - piece.size());
  const std::vector<DiscImageFinding> spent = FindingsOf(image.get(), "data-budget");
  ASSERT_EQ(spent.size(), 1u);
  EXPECT_EQ(spent[0].expected, static_cast<std::int64_t>(budget));
}

}  // namespace
