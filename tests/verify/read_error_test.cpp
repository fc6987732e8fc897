// Verifying images of real DVD-Video folders with sectors the system cannot
// read: each is a read-error finding with the sector and the system's words,
// counted by GetReadErrorCount, and no check claims a fault of what it could
// not read (no missing navigation pack, no refused information file, no
// backup or folder copy that differs).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "support/FailingImage.h"
#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::Ref;
using quarn::burner::IImageVerify;
using quarn::burner::ImageVerifyFinding;

constexpr std::int64_t kSector = 2048;

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

class VerifyReadErrorTest : public testsupport::SampleFolderTest {
 protected:
  // The image of `folder` as the library writes it, as bytes.
  std::vector<std::uint8_t> WriteImage(const fs::path& folder) {
    Ref<quarn::burner::IVideoDVD> dvd = Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
    EXPECT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str())) << std::hex << dvd->GetLastError();
    quarn::burner::IDataFile* root = nullptr;
    EXPECT_TRUE(dvd->GetResultTree(&root));
    Ref<quarn::burner::IDataFile> tree = Ref<quarn::burner::IDataFile>::Adopt(root);
    Ref<quarn::burner::IDataDisc> disc = Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
    disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
    disc->SetRoot(tree.get());
    quarn::burner::ImageWriteOptions options;
    options.timestamp = 1700000000;
    const fs::path image = dir_ / "image.iso";
    EXPECT_TRUE(disc->WriteImage(image.u8string().c_str(), &options)) << disc->GetImageErrorText();
    return testsupport::ReadWholeFile(image);
  }

  testsupport::TempDir dir_;
};

TEST_F(VerifyReadErrorTest, AnUnreadableSectorIsAReadErrorAndNoCheckJudgesIt) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const std::vector<std::uint8_t> image = WriteImage(folder);
  const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
  const auto start = [&](const char* name) {
    return static_cast<std::int64_t>(parsed.udf.at(std::string("/VIDEO_TS/") + name).sector);
  };
  // The second VOBU of title set 1's titles: its VOBU address map counts from the title VOBs' first sector.
  const std::vector<std::uint8_t> vtsIfo = testsupport::ReadWholeFile(folder / "VIDEO_TS" / "VTS_01_0.IFO");
  const std::size_t vobuMap = std::size_t{Be32(vtsIfo, 0xE4)} * kSector;
  const std::int64_t secondVobu = start("VTS_01_1.VOB") + Be32(vtsIfo, vobuMap + 8);
  const std::string against = folder.u8string();

  struct Case {
    const char* what;
    std::int64_t sector;
    std::string file;        // the image file the finding names
    const char* against;     // compare with the folder too
    const char* notClaimed;  // what the failed read was told as before
  };
  const Case cases[] = {
      {"the first sector of the title VOBs, a VOBU's", start("VTS_01_1.VOB"), "/VIDEO_TS/VTS_01_1.VOB", nullptr,
       "navigation-pack"},
      {"a later VOBU's first sector", secondVobu, "/VIDEO_TS/VTS_01_1.VOB", nullptr, "navigation-pack"},
      {"the title set's information file", start("VTS_01_0.IFO"), "/VIDEO_TS/VTS_01_0.IFO", nullptr,
       "information-files"},
      {"the video manager's backup copy", start("VIDEO_TS.BUP"), "/VIDEO_TS/VIDEO_TS.BUP", nullptr, "read"},
      {"the title video, compared with the folder", start("VTS_01_1.VOB") + 5, "/VIDEO_TS/VTS_01_1.VOB",
       against.c_str(), "against"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool opened = false;
    const Ref<quarn::burner::IDiscImage> reader = testsupport::OpenFailingImage(image, {c.sector}, &opened);
    ASSERT_TRUE(opened) << reader->GetOpenErrorText();
    Ref<IImageVerify> verify = Ref<IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
    ASSERT_TRUE(verify->Verify(reader.get(), c.against));
    std::uint32_t readErrors = 0;
    for (std::uint32_t i = 0; i < verify->GetFindingCount(); ++i) {
      ImageVerifyFinding f{};
      ASSERT_TRUE(verify->GetFinding(i, &f));
      EXPECT_NE(std::string(f.check), c.notClaimed) << f.text;
      // The image is sound apart from the sector: nothing else is found.
      EXPECT_EQ(std::string(f.check), "read-error") << f.text;
      if (std::string(f.check) != "read-error") continue;
      ++readErrors;
      EXPECT_EQ(f.severity, quarn::burner::kDiscFindingError);
      EXPECT_EQ(std::string(f.file), c.file);
      EXPECT_EQ(f.actual, c.sector);
      EXPECT_EQ(std::string(f.text), c.file + " cannot be read from the image at sector " + std::to_string(c.sector) +
                                         ": " + testsupport::IoErrorWords());
    }
    EXPECT_EQ(readErrors, 1u);
    EXPECT_EQ(verify->GetReadErrorCount(), 1u);
    EXPECT_EQ(verify->GetErrorCount(), 1u);
  }
}

// A UDF file entry that cannot be read leaves the UDF side without that file
// (or folder); the files then come from the Joliet side, read in full, so no
// check tells the file as missing: each file entry in turn gives one finding,
// its read error.
TEST_F(VerifyReadErrorTest, AnUnreadableFileEntryHidesNoFile) {
  const fs::path folder = Sample("ntsc-menu");
  if (folder.empty()) return;
  const std::vector<std::uint8_t> image = WriteImage(folder);
  const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
  const std::vector<std::int64_t> entries = testsupport::UdfTagSectors(image, 261, parsed.partitionStart);
  ASSERT_EQ(entries.size(), parsed.udf.size() + 1);  // every file and folder, and the root
  std::uint32_t files = 0;
  for (const auto& [path, extent] : parsed.udf) files += extent.isFolder ? 0 : 1;
  for (const std::int64_t entry : entries) {
    SCOPED_TRACE(entry);
    bool opened = false;
    const Ref<quarn::burner::IDiscImage> reader = testsupport::OpenFailingImage(image, {entry}, &opened);
    ASSERT_TRUE(opened) << reader->GetOpenErrorText();
    Ref<IImageVerify> verify = Ref<IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
    ASSERT_TRUE(verify->Verify(reader.get(), nullptr));
    ASSERT_EQ(verify->GetFindingCount(), 1u);
    ImageVerifyFinding f{};
    ASSERT_TRUE(verify->GetFinding(0, &f));
    EXPECT_EQ(std::string(f.check), "read-error") << f.text;
    EXPECT_EQ(f.actual, entry);
    EXPECT_EQ(std::string(f.text),
              "The image cannot be read at sector " + std::to_string(entry) + ": " + testsupport::IoErrorWords());
    EXPECT_EQ(verify->GetFileCount(), files);
  }
}

}  // namespace
