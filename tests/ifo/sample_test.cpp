// Real information files: small DVD-Video folders made by ffmpeg and dvdauthor
// (scripts/make-sample-dvd.sh, generated once into the build folder). Every IFO
// and BUP must parse as valid, through a file on disk and through a node
// stream, and the sector fields must agree with the files' real lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ifo/BigEndian.h"
#include "ifo/ParseOutcome.h"
#include "quarn/burner/Library.h"
#include "support/IfoBuilder.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Variant {
  const char* name;
  bool menus;
};
const Variant kVariants[] = {{"pal-menu", true}, {"ntsc-menu", true}, {"pal-nomenu", false}, {"ntsc-nomenu", false}};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::uint32_t Sectors(const fs::path& path) {
  return fs::exists(path) ? static_cast<std::uint32_t>(fs::file_size(path) / 2048) : 0;
}

std::string TitleSetName(int n, int part, const char* extension) {
  char name[16];
  std::snprintf(name, sizeof name, "VTS_%02d_%d.%s", n, part, extension);
  return name;
}

void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

class SampleTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    std::string why;
    folder_ = testsupport::SampleFolder(GetParam().name, &why);
    if (folder_.empty()) GTEST_SKIP() << "real DVD-Video samples skipped: " << why;
    videoTs_ = folder_ / "VIDEO_TS";
  }
  fs::path folder_;
  fs::path videoTs_;
};

// Every information file and backup, through both source kinds.
TEST_P(SampleTest, EveryIfoAndBupParsesAsValid) {
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(videoTs_)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if (extension != ".IFO" && extension != ".BUP") continue;
    ++files;
    const bool manager = name.rfind("VIDEO_TS.", 0) == 0;
    auto onDisk = testsupport::MakeDiskNode(entry.path().u8string(), name);
    auto inMemory = testsupport::MakeStreamNode(ReadAll(entry.path()), name);
    for (quarn::burner::IDataFile* node : {onDisk->node.get(), inMemory->node.get()}) {
      if (manager) {
        VMGMIfoFileImpl reader;
        ASSERT_TRUE(reader.OpenDataFile(node)) << name;
        EXPECT_TRUE(reader.IsValid()) << name << ": " << ifotest::Describe(reader, true);
        EXPECT_NE(reader.GetInfo(), nullptr) << name;
        EXPECT_FALSE(reader.HasTitleSearchError()) << name;
      } else {
        VTSIfoFileImpl reader;
        ASSERT_TRUE(reader.OpenDataFile(node)) << name;
        EXPECT_TRUE(reader.IsValid()) << name << ": " << ifotest::Describe(reader, true);
        EXPECT_NE(reader.GetInfo(), nullptr) << name;
      }
    }
  }
  EXPECT_EQ(files, 6);  // the video manager and two title sets, each with its backup
}

// The sector fields that the layout relies on, against the real file lengths,
// reached the way the layout reaches them: a folder loaded by the data-disc
// library and a look-up by path.
TEST_P(SampleTest, SectorFieldsMatchTheFilesOnDisk) {
  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  ASSERT_TRUE(disc->SetMode(4));
  ASSERT_TRUE(disc->LoadFolder(folder_.u8string().c_str(), 0));
  quarn::Ref<quarn::burner::IDataFile> root;
  ASSERT_TRUE(disc->GetRoot(root.Receive()));

  VMGMIfoFileImpl vmg;
  ASSERT_TRUE(vmg.Open(root.get(), u"/VIDEO_TS/VIDEO_TS.IFO"));
  ASSERT_TRUE(vmg.IsValid());
  const VMGI& vmgi = *vmg.GetInfo();
  const std::uint32_t ifoSectors = Sectors(videoTs_ / "VIDEO_TS.IFO");
  const std::uint32_t menuSectors = Sectors(videoTs_ / "VIDEO_TS.VOB");
  EXPECT_EQ(static_cast<std::uint32_t>(vmg.GetSizeInSectors()), ifoSectors);
  EXPECT_EQ(FromBigEndian32(vmgi.vmgi_mat->vmgi_last_sector) + 1, ifoSectors);
  // The video manager has room for its files; dvdauthor may leave more (the layout adds fillers).
  const std::uint32_t vmgSectors = FromBigEndian32(vmgi.vmgi_mat->vmg_last_sector) + 1;
  EXPECT_GE(vmgSectors, 2 * ifoSectors + menuSectors);
  EXPECT_EQ(FromBigEndian32(vmgi.vmgi_mat->vmgm_vobs_sector), GetParam().menus ? ifoSectors : 0u);
  EXPECT_EQ(vmgi.vmgi_mat->title_set_count[1], 2);
  ASSERT_EQ(vmgi.tt_srpt->titles.size(), 3u);

  // Each title set starts where the previous one (or the video manager) ends.
  std::map<int, std::uint32_t> titleSetStart;
  std::uint32_t next = vmgSectors;
  for (int ts = 1; ts <= 2; ++ts) {
    titleSetStart[ts] = next;
    VTSIfoFileImpl vts;
    const std::u16string path = u"/VIDEO_TS/" + testsupport::Wide(TitleSetName(ts, 0, "IFO"));
    ASSERT_TRUE(vts.Open(root.get(), path.c_str())) << ts;
    ASSERT_TRUE(vts.IsValid()) << ts;
    const VTSI_MAT& mat = *vts.GetInfo()->vtsi_mat;
    const std::uint32_t vtsIfo = Sectors(videoTs_ / TitleSetName(ts, 0, "IFO"));
    const std::uint32_t vtsMenu = Sectors(videoTs_ / TitleSetName(ts, 0, "VOB"));
    std::uint32_t titleVobs = 0;
    for (int part = 1; part <= 9; ++part) titleVobs += Sectors(videoTs_ / TitleSetName(ts, part, "VOB"));
    EXPECT_EQ(FromBigEndian32(mat.vtsi_last_sector) + 1, vtsIfo) << ts;
    EXPECT_EQ(FromBigEndian32(mat.vtsm_vobs_sector), GetParam().menus ? vtsIfo : 0u) << ts;
    EXPECT_EQ(FromBigEndian32(mat.vtstt_vobs_sector), vtsIfo + vtsMenu) << ts;
    const std::uint32_t vtsSectors = FromBigEndian32(mat.vts_last_sector) + 1;
    EXPECT_GE(vtsSectors, 2 * vtsIfo + vtsMenu + titleVobs) << ts;
    EXPECT_EQ(vts.GetInfo()->vts_ptt_srpt->titles.size(), ts == 1 ? 2u : 1u) << ts;
    next += vtsSectors;
  }
  for (const TitleEntry& title : vmgi.tt_srpt->titles) {
    EXPECT_EQ(FromBigEndian32(title.title_set_start_sector), titleSetStart[title.title_set_number[0]]);
  }
}

INSTANTIATE_TEST_SUITE_P(Dvdauthor, SampleTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
