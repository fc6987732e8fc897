// The information files a disc is laid out from are read once: the layout
// records their bytes on the result tree, and the image is written from those
// bytes or not at all. An information file rewritten at its size, its time put
// back, after the layout (before the write, or while it runs) would move the
// title files that follow it; the write is refused with the file named and
// leaves nothing at the destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/Expect.h"
#include "layout/LayoutTesting.h"
#include "quarn/burner/IDataDisc.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using layouttest::NewDvd;
using testsupport::NodeRef;

// Where a title set's information file gives the first sector of its title
// files (VTSI_MAT VTSTT_VOBS, its lowest byte): one more, and they lie elsewhere.
constexpr std::size_t kTitleFilesSectorByte = 0xC7;

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RecordedOf(quarn::burner::IDataFile* node) {
  std::int64_t count = 0;
  const void* bytes = quarn::burner::GetRecordedSourceBytes(node, &count);
  return bytes == nullptr ? "(none)" : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

// Changes the byte at `offset` of `path` in place and gives the file back its time.
void RewriteKeepingTheTime(const fs::path& path, std::size_t offset) {
  const fs::file_time_type time = fs::last_write_time(path);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    const char was = static_cast<char>(file.get());
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(was ^ 1));
  }
  fs::last_write_time(path, time);
}

// Two title sets, the second with an information file larger than a parse reads (IfoReader::kLargestLength).
testsupport::DiscShape TwoTitleSets() {
  testsupport::DiscShape disc;
  disc.titleSets.resize(2);
  disc.titleSets[1].ifoSectors = 4 * 1024 * 1024 / 2048 + 1;
  return disc;
}

TEST(InformationBytesTest, TheLayoutRecordsTheInformationFilesItReadAndNothingElse) {
  testsupport::TempDir dir;
  const fs::path folder = testsupport::WriteDiscFolder(testsupport::MakeDiscFiles(TwoTitleSets()), dir / "dvd");
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
  NodeRef root;
  ASSERT_TRUE(dvd->GetResultTree(root.Receive()));
  struct Case {
    const char* name;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {"VIDEO_TS.IFO", true},  {"VIDEO_TS.BUP", true},  {"VTS_01_0.IFO", true},  {"VTS_01_0.BUP", true},
      {"VTS_01_1.VOB", false}, {"VTS_02_0.IFO", false}, {"VTS_02_0.BUP", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeRef node = testsupport::Find(root.get(), std::string("/VIDEO_TS/") + c.name);
    ASSERT_TRUE(node);
    EXPECT_EQ(RecordedOf(node.get()), c.recorded ? FileBytes(folder / "VIDEO_TS" / c.name) : "(none)");
  }
}

// What a progress report changes, once: the first report comes after every
// source was checked and before the first byte is written.
struct Rewrite {
  fs::path file;
  std::size_t offset = 0;
  bool done = false;
  static bool OnProgress(void* context, std::uint64_t, std::uint64_t) {
    auto* rewrite = static_cast<Rewrite*>(context);
    if (!rewrite->done && !rewrite->file.empty()) RewriteKeepingTheTime(rewrite->file, rewrite->offset);
    rewrite->done = true;
    return true;
  }
};

TEST(InformationBytesTest, AnInformationFileRewrittenAtItsSizeAndTimeIsNotWritten) {
  // The writer would see the rewrite in the file's time there and refuse for that reason instead.
  if (!testsupport::kPosixBackend)
    GTEST_SKIP() << "std::filesystem does not put a file's time back exactly there (MinGW, under Wine)";
  struct Case {
    const char* what;
    const char* name;
    std::size_t offset;
    bool whileWritten;
  };
  const std::vector<Case> cases = {
      {"the title files' sector, before the write", "VTS_01_0.IFO", kTitleFilesSectorByte, false},
      {"the title files' sector, while the image is written", "VTS_01_0.IFO", kTitleFilesSectorByte, true},
      {"a byte of the video manager's backup, while the image is written", "VIDEO_TS.BUP", 300, true},
      {"nothing", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const fs::path folder = testsupport::WriteDiscFolder(testsupport::MakeDiscFiles(TwoTitleSets()), dir / "dvd");
    dir.MakeDir("out");
    auto dvd = NewDvd();
    ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
    NodeRef root;
    ASSERT_TRUE(dvd->GetResultTree(root.Receive()));
    const fs::path file = folder / "VIDEO_TS" / c.name;
    Rewrite rewrite;
    if (*c.name != '\0' && !c.whileWritten) RewriteKeepingTheTime(file, c.offset);
    if (c.whileWritten) rewrite = Rewrite{file, c.offset};

    auto disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
    ASSERT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
    ASSERT_TRUE(disc->SetRoot(root.get()));
    quarn::burner::ImageWriteOptions options;
    options.progress = &Rewrite::OnProgress;
    options.progressContext = &rewrite;
    const bool written = disc->WriteImage((dir / "out" / "disc.iso").u8string().c_str(), &options);
    if (*c.name == '\0') {
      EXPECT_TRUE(written) << disc->GetImageErrorText();
      continue;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorSourceChanged);
    EXPECT_EQ(std::string(disc->GetImageErrorText()),
              "The file \"" + file.u8string() + "\" (for \"/VIDEO_TS/" + c.name +
                  "\") no longer holds the bytes the disc was laid out from (the first difference is at byte " +
                  std::to_string(c.offset) + ")");
    EXPECT_TRUE(fs::is_empty(dir / "out")) << "a destination or a temporary is left";
  }
}

}  // namespace
