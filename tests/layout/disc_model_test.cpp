// The disc model: what a build read from the information files answers every
// later question. With the information files gone from the disk after the
// build, the VOBU starts, the layer-break candidates and their category
// bytes, the named starts and the findings are what they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "support/DvdFolder.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using layouttest::DvdRef;
using layouttest::NewDvd;

// Everything the getters answer after a build, one line per record.
std::vector<std::string> Answers(quarn::burner::IVideoDVD* dvd) {
  std::vector<std::string> lines;
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetVideoUnitStarts(dvd, nullptr, 0, &count));
  std::vector<quarn::burner::VideoUnitStart> units(count);
  quarn::burner::GetVideoUnitStarts(dvd, units.data(), count, &count);
  for (const auto& u : units)
    lines.push_back("vobu " + std::to_string(u.titleSet) + "/" + std::to_string(u.menu) + "/" +
                    std::to_string(u.entry) + " at " + std::to_string(u.sector));
  EXPECT_TRUE(quarn::burner::GetLayerBreakCandidates(dvd, nullptr, 0, &count));
  std::vector<quarn::burner::LayerBreakCandidate> cells(count);
  quarn::burner::GetLayerBreakCandidates(dvd, cells.data(), count, &count);
  std::vector<std::int64_t> bytes(count);
  EXPECT_TRUE(quarn::burner::GetLayerBreakCellCategoryBytes(dvd, bytes.data(), count, &count));
  EXPECT_EQ(bytes.size(), cells.size());
  for (std::size_t i = 0; i < cells.size() && i < bytes.size(); ++i)
    lines.push_back("cell " + std::to_string(cells[i].titleSet) + "/" + std::to_string(cells[i].title) + "/" +
                    std::to_string(cells[i].cell) + " at " + std::to_string(cells[i].sector) + " flags " +
                    std::to_string(cells[i].flags) + " category byte at " + std::to_string(bytes[i]));
  EXPECT_TRUE(quarn::burner::GetNamedFileStarts(dvd, nullptr, 0, &count));
  std::vector<quarn::burner::NamedFileStart> starts(count);
  quarn::burner::GetNamedFileStarts(dvd, starts.data(), count, &count);
  for (const auto& s : starts) lines.push_back(std::string("start ") + s.file + " at " + std::to_string(s.sector));
  EXPECT_TRUE(quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr));
  lines.push_back("findings " + std::to_string(count));
  return lines;
}

void RemoveInformationFiles(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "VIDEO_TS")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".IFO" || extension == ".BUP") fs::remove(entry.path());
  }
}

TEST(DiscModelTest, AnswersStayWhenTheInformationFilesAreGoneAfterTheBuild) {
  testsupport::TempDir temp;
  std::vector<fs::path> folders;
  // A disc of the IFO builder (two title sets, the second with two titles) ...
  testsupport::DiscShape disc;
  disc.titleSets.push_back(testsupport::TitleSetShape{});
  disc.titleSets[1].titles = 2;
  folders.push_back(testsupport::WriteDiscFolder(testsupport::MakeDiscFiles(disc), temp / "built"));
  // ... and a real one with menus, when the samples are there.
  std::string why;
  const fs::path sample = testsupport::SampleFolder("pal-menu", &why);
  if (!sample.empty()) {
    testsupport::CopySample(sample, temp / "sample");
    folders.push_back(temp / "sample");
  }
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.filename().string());
    DvdRef dvd = NewDvd();
    ASSERT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str()));
    const std::vector<std::string> before = Answers(dvd.get());
    ASSERT_GT(before.size(), 10u);
    RemoveInformationFiles(folder);
    EXPECT_EQ(Answers(dvd.get()), before);
    // A failed build empties the model: nothing is answered from the one before.
    ASSERT_FALSE(dvd->BuildFromFolder(folder.u8string().c_str()));
    EXPECT_EQ(Answers(dvd.get()), std::vector<std::string>{"findings 0"});
  }
}

}  // namespace
