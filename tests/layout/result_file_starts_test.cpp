// GetResultFileStarts: each child of the result tree's VIDEO_TS where a writer
// lays it out, the one computation behind the placement findings and a
// program's plan.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "support/DvdFolder.h"

namespace {

using layouttest::DvdRef;
using layouttest::NewDvd;
using quarn::burner::ResultFileStart;

// Asks twice: a null buffer with room for 0 entries yields just the count, then a buffer of that
// size is filled. Each entry becomes "start sectors name bytes", and a filler prints "(filler)" in
// place of its name. The first call has to succeed even when the count is 0.
std::vector<std::string> Starts(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetResultFileStarts(dvd, nullptr, 0, &count));
  std::vector<ResultFileStart> starts(count);
  quarn::burner::GetResultFileStarts(dvd, starts.data(), count, &count);
  std::vector<std::string> lines;
  for (const ResultFileStart& s : starts)
    lines.push_back(std::to_string(s.start) + " " + std::to_string(s.sectors) + " " +
                    (s.filler != 0 ? std::string("(filler)") : std::string(s.file)) + " " + std::to_string(s.bytes));
  return lines;
}

TEST(ResultFileStartsTest, EachFileAndFillerOfVideoTsAsAWriterLaysThemOut) {
  struct Case {
    const char* what;
    // Applied before the files are made, so the information files are built from the changed
    // shape.
    std::function<void(testsupport::DiscShape&)> shape;
    // Applied to the files already made, so a size changed here is not reflected in the
    // information files.
    std::function<void(testsupport::DiscFiles&)> edit;
    std::vector<std::string> starts;
  };
  // Starts and lengths are in sectors of 2048 bytes, and each start is the previous start plus its
  // length: 6 + 5 = 11, then 11 + 100 = 111. With vtsLastSector 114 the title set spans 115
  // sectors while its files fill 5 + 100 + 5 = 110, so a filler of 5 moves the backup from 111 to
  // 116 and its last sector is 6 + 114 = 120.
  const Case cases[] = {
      {"the disc as built",
       [](testsupport::DiscShape&) {},
       [](testsupport::DiscFiles&) {},
       {"0 3 VIDEO_TS.IFO 6144", "3 3 VIDEO_TS.BUP 6144", "6 5 VTS_01_0.IFO 10240", "11 100 VTS_01_1.VOB 204800",
        "111 5 VTS_01_0.BUP 10240"}},
      {"a title set five sectors longer than its files: a filler before the backup copy",
       [](testsupport::DiscShape& d) { d.titleSets[0].vtsLastSector = 114; },
       [](testsupport::DiscFiles&) {},
       {"0 3 VIDEO_TS.IFO 6144", "3 3 VIDEO_TS.BUP 6144", "6 5 VTS_01_0.IFO 10240", "11 100 VTS_01_1.VOB 204800",
        "111 5 (filler) 10240", "116 5 VTS_01_0.BUP 10240"}},
      {"a title file one byte past whole sectors: written in one sector more",
       [](testsupport::DiscShape&) {},
       [](testsupport::DiscFiles& f) { testsupport::FindDiscFile(f, "VTS_01_1.VOB")->zeroBytes += 1; },
       {"0 3 VIDEO_TS.IFO 6144", "3 3 VIDEO_TS.BUP 6144", "6 5 VTS_01_0.IFO 10240", "11 101 VTS_01_1.VOB 204801",
        "112 5 VTS_01_0.BUP 10240"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::DiscShape disc;
    c.shape(disc);
    testsupport::DiscFiles files = testsupport::MakeDiscFiles(disc);
    c.edit(files);
    testsupport::NodeRef tree = testsupport::MakeDiscTree(files);
    DvdRef dvd = NewDvd();
    ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
    EXPECT_EQ(Starts(dvd.get()), c.starts);
  }
}

TEST(ResultFileStartsTest, StartsCountFromVideoTsIfoAndOnlyWhatFitsIsCopied) {
  // A file of VIDEO_TS that is no DVD-Video file goes after the disc's own files.
  const testsupport::DiscShape shape;
  testsupport::DiscFiles files = testsupport::MakeDiscFiles(shape);
  std::vector<std::pair<std::string, std::string>> pairs = testsupport::StreamTreeFiles(files);
  // Put first in the input and first by name, so its last place in the result comes from the
  // layout's own order. Its 4097 bytes are two whole sectors and one byte, hence 3 sectors,
  // starting at 111 + 5 = 116.
  pairs.insert(pairs.begin(), {"VIDEO_TS/AAAA.TXT", std::string(4097, 'a')});
  testsupport::NodeRef tree = testsupport::MakeStreamTree(pairs);
  DvdRef dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  const std::vector<std::string> starts = Starts(dvd.get());
  EXPECT_EQ(starts, (std::vector<std::string>{"0 3 VIDEO_TS.IFO 6144", "3 3 VIDEO_TS.BUP 6144",
                                              "6 5 VTS_01_0.IFO 10240", "11 100 VTS_01_1.VOB 204800",
                                              "111 5 VTS_01_0.BUP 10240", "116 3 AAAA.TXT 4097"}));

  ResultFileStart one{};
  std::uint32_t count = 0;
  // With room for one entry the call still succeeds and reports the full count of 6, so a caller
  // can tell that its buffer was too short.
  ASSERT_TRUE(quarn::burner::GetResultFileStarts(dvd.get(), &one, 1, &count));
  EXPECT_EQ(count, starts.size());
  EXPECT_EQ(
      std::to_string(one.start) + " " + std::to_string(one.sectors) + " " + one.file + " " + std::to_string(one.bytes),
      starts.front());
  // The count pointer and the object are both required; a null for either makes the call return
  // false.
  EXPECT_FALSE(quarn::burner::GetResultFileStarts(dvd.get(), nullptr, 0, nullptr));
  EXPECT_FALSE(quarn::burner::GetResultFileStarts(nullptr, nullptr, 0, &count));
  // No result tree, no starts.
  ASSERT_FALSE(dvd->BuildFromTree(nullptr));
  // The same object held six starts before the failed build, so this also shows that none of them
  // survive it.
  EXPECT_EQ(Starts(dvd.get()), std::vector<std::string>{});
}

}  // namespace
