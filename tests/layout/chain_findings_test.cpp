// Findings of the program chains, chapters and title search pointers: a real
// folder broken by a few bytes of an information file and its backup copy
// alike, so that the layout still accepts it while a player cannot follow
// the chapter, program or title pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/DiscRules.h"
#include "quarn/burner/LayoutOptions.h"
#include "support/ChainEdits.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using layouttest::DvdRef;
using layouttest::NewDvd;
using quarn::burner::LayoutFinding;
using testsupport::ChainDomain;

// Asks twice: the first call passes no buffer and learns the count, the second fills a vector of
// that size. A failed first call is recorded against the running test but does not end it.
std::vector<LayoutFinding> FindingsOf(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr));
  std::vector<LayoutFinding> findings(count);
  quarn::burner::GetLayoutFindings(dvd, findings.data(), count, &count, nullptr);
  return findings;
}

// The fields of a finding as one line, the second number of its place last.
std::string Describe(const LayoutFinding& f) {
  // The kind is printed as its number, and the part after "for" appears only when a cause is set.
  // In these findings causeBytes holds no byte count but a second number for the place: "item 3
  // ... 9 vs 3 at 2" is chapter 3 of title 2, naming program 9 where the chain has 3.
  return std::to_string(static_cast<int>(f.kind)) + " set " + std::to_string(f.titleSet) + " item " +
         std::to_string(f.item) + " " + f.file + " by " + f.namedBy + ": " + std::to_string(f.actual) + " vs " +
         std::to_string(f.expected) + (f.cause[0] != '\0' ? std::string(" for ") + f.cause : std::string()) + " at " +
         std::to_string(f.causeBytes);
}

// Joins the library's own sentence with the name of the check in brackets, so one comparison
// covers both.
std::string Sentence(const LayoutFinding& f) {
  std::string text(512, '\0');
  // The arguments are evaluated before resize runs, so the library is told of the full 512
  // characters. The returned length then cuts off the unused rest.
  text.resize(quarn::burner::DescribeLayoutFinding(&f, text.data(), static_cast<std::uint32_t>(text.size())));
  return text + " [" + quarn::burner::FindingCheckName(f.kind) + "]";
}

// Every build works on its own numbered folder under temp_, so the edits of one case reach neither
// the next case nor the sample itself.
class ChainFindingsTest : public testsupport::SampleFolderTest {
 protected:
  // A copy of `variant` with `edit` applied, built as check builds it.
  DvdRef BuildEdited(const std::string& variant, const std::function<void(const fs::path&)>& edit) {
    const fs::path copy = temp_ / ("disc" + std::to_string(copies_++));
    const fs::path sample = Sample(variant);
    // Without a sample the caller gets an empty reference and has to test it before using the
    // disc.
    if (sample.empty()) return DvdRef();
    testsupport::CopySample(sample, copy);
    edit(copy);
    DvdRef dvd = NewDvd();
    // Set before the build, because BuildFromFolder carries out the whole layout in one call.
    quarn::burner::SetLayoutOptions(dvd.get(), quarn::burner::kLayoutAcceptMenuWithoutVideo);
    // The outcome is not looked at here. Callers read it with GetLastError, so that a refused disc
    // fails in the test that made the edit.
    dvd->BuildFromFolder(copy.u8string().c_str());
    return dvd;
  }
  testsupport::TempDir temp_;
  // Numbers the folders within one test; the framework creates a new fixture object for the next.
  int copies_ = 0;
};

TEST_F(ChainFindingsTest, ChaptersProgramsAndTitlePointersAPlayerCannotFollowAreFound) {
  // The sample: title set 1 holds titles 1 (chain 1: 4 programs on 4 cells)
  // and 2 (chain 2: 3 on 3); title set 2 title 1 (4 on 4). Each menu's
  // first chain plays one program on one cell.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> edit;
    // The complete list in the order reported, in the form Describe writes. An empty list demands
    // that nothing is found.
    std::vector<std::string> findings;
    std::string sentence;  // of the finding, with its check name
  };
  // The number after "at" depends on the kind. For chapters it is the title, for program entries
  // the chain. For kind 23 the item is the chain, and the number tells the table: 1 the program
  // map, 2 the cell playback table, 3 the cell position table. For kind 24 it is 0 when the title
  // number is wrong and 1 when the chapter count is. Where a title number or chapter count is
  // passed to SetTitleSearchEntry as -1, the findings show just the other value as wrong.
  const Case cases[] = {
      {"the sample as it is", [](const fs::path&) {}, {}, ""},
      {"chapter 1 of title 1 in program chain 99",
       [](const fs::path& d) { testsupport::SetChapter(d, 1, 1, 1, 99, 1); },
       {"20 set 1 item 1 VTS_01_0.IFO by VTS_01_0.IFO: 99 vs 2 at 1"},
       "chapter 1 of title 1 of VTS_01_0.IFO names program chain 99, but the title set has 2 program chains "
       "[chapter-target]"},
      {"chapter 3 of title 2 at program 9 of its chain",
       [](const fs::path& d) { testsupport::SetChapter(d, 1, 2, 3, 2, 9); },
       {"21 set 1 item 3 VTS_01_0.IFO by VTS_01_0.IFO: 9 vs 3 at 2"},
       "chapter 3 of title 2 of VTS_01_0.IFO names program 9 of its program chain, which has 3 programs "
       "[chapter-target]"},
      {"program 4 entering at cell 9 of 4",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 1, ChainDomain::Titles, 1, 4, 9); },
       {"22 set 1 item 4 VTS_01_0.IFO by VTS_01_0.IFO: 9 vs 4 at 1"},
       "program 4 of program chain 1 of VTS_01_0.IFO enters at cell 9, but the chain has 4 cells "
       "[program-entry-cell]"},
      {"program 1 entering at cell 0",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 2, ChainDomain::Titles, 1, 1, 0); },
       {"22 set 2 item 1 VTS_02_0.IFO by VTS_02_0.IFO: 0 vs 4 at 1"},
       "program 1 of program chain 1 of VTS_02_0.IFO enters at cell 0, but the chain has 4 cells "
       "[program-entry-cell]"},
      {"program 3 entering where program 2 does",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 1, ChainDomain::Titles, 1, 3, 2); },
       {"22 set 1 item 3 VTS_01_0.IFO by VTS_01_0.IFO: 2 vs 2 at 1"},
       "program 3 of program chain 1 of VTS_01_0.IFO enters at cell 2, not after cell 2 where program 2 enters "
       "[program-entry-cell]"},
      {"program 3 entering past the cells, program 4 at cell 4 after it",
       [](const fs::path& d) {
         // One bad entry gives two findings. Cell 4 exists, but program 4 has to enter after
         // program 3, which now claims cell 9; its finding therefore compares 4 with 9 and not
         // with the number of cells.
         testsupport::SetProgramEntryCell(d, 1, ChainDomain::Titles, 1, 3, 9);
         testsupport::SetProgramEntryCell(d, 1, ChainDomain::Titles, 1, 4, 4);
       },
       {"22 set 1 item 3 VTS_01_0.IFO by VTS_01_0.IFO: 9 vs 4 at 1",
        "22 set 1 item 4 VTS_01_0.IFO by VTS_01_0.IFO: 4 vs 9 at 1"},
       "program 3 of program chain 1 of VTS_01_0.IFO enters at cell 9, but the chain has 4 cells "
       "[program-entry-cell]"},
      {"a title set menu's program entering past its one cell",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 2, ChainDomain::Menu, 1, 1, 2); },
       {"22 set 2 item 1 VTS_02_0.IFO by VTS_02_0.IFO: 2 vs 1 for VTS_02_0.VOB at 1"},
       "program 1 of menu program chain 1 of VTS_02_0.IFO enters at cell 2, but the chain has 1 cell "
       "[program-entry-cell]"},
      {"the video manager menu's program entering past its one cell",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 0, ChainDomain::Menu, 1, 1, 3); },
       {"22 set 0 item 1 VIDEO_TS.IFO by VIDEO_TS.IFO: 3 vs 1 for VIDEO_TS.VOB at 1"},
       "program 1 of menu program chain 1 of VIDEO_TS.IFO enters at cell 3, but the chain has 1 cell "
       "[program-entry-cell]"},
      {"a chain without its cell position table",
       [](const fs::path& d) {
         // Clears the two-byte offset of the cell position table, and zero stands for no table.
         // The chain still counts its 3 cells, hence 3 vs 0.
         testsupport::SetChainHeaderBytes(d, 1, ChainDomain::Titles, 2, 0xEA, {0, 0});
       },
       {"23 set 1 item 2 VTS_01_0.IFO by VTS_01_0.IFO: 3 vs 0 at 3"},
       "program chain 2 of VTS_01_0.IFO counts 3 cells, but has no cell position table [cell-count]"},
      {"a chain without its program map",
       [](const fs::path& d) {
         // The same for the offset of the program map: the 4 programs are still counted, but
         // nothing says where they enter.
         testsupport::SetChainHeaderBytes(d, 2, ChainDomain::Titles, 1, 0xE6, {0, 0});
       },
       {"23 set 2 item 1 VTS_02_0.IFO by VTS_02_0.IFO: 4 vs 0 at 1"},
       "program chain 1 of VTS_02_0.IFO counts 4 programs, but has no program map [cell-count]"},
      {"a chain counting a cell more than its playback table holds",
       [](const fs::path& d) { testsupport::SetChainHeaderBytes(d, 1, ChainDomain::Titles, 1, 3, {5}); },
       {"23 set 1 item 1 VTS_01_0.IFO by VTS_01_0.IFO: 5 vs 4 at 2"},
       "program chain 1 of VTS_01_0.IFO counts 5 cells, but its cell playback table has room for 4 before the "
       "chain's next table [cell-count]"},
      {"title 2 named title 3 of a title set of two",
       [](const fs::path& d) { testsupport::SetTitleSearchEntry(d, 2, 3, -1); },
       {"24 set 1 item 2 VTS_01_0.IFO by VIDEO_TS.IFO: 3 vs 2 at 0"},
       "title 2 of VIDEO_TS.IFO is title 3 of title set 1, but VTS_01_0.IFO holds 2 titles [title-search]"},
      {"title 3 counting 2 of its 4 chapters",
       [](const fs::path& d) { testsupport::SetTitleSearchEntry(d, 3, -1, 2); },
       {"24 set 2 item 3 VTS_02_0.IFO by VIDEO_TS.IFO: 2 vs 4 at 1"},
       "title 3 of VIDEO_TS.IFO counts 2 chapters, but title 1 of VTS_02_0.IFO has 4 [title-search]"},
      {"title 1 counting 5 of its 4 chapters",
       [](const fs::path& d) { testsupport::SetTitleSearchEntry(d, 1, -1, 5); },
       {"24 set 1 item 1 VTS_01_0.IFO by VIDEO_TS.IFO: 5 vs 4 at 1"},
       "title 1 of VIDEO_TS.IFO counts 5 chapters, but title 1 of VTS_01_0.IFO has 4 [title-search]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DvdRef dvd = BuildEdited("pal-menu", c.edit);
    if (!dvd) return;
    // The edits must get past the layout. If the build refused the disc, the comparison of
    // findings below would say nothing about the chain checks.
    ASSERT_EQ(dvd->GetLastError(), quarn::burner::NoError) << "the layout must still accept the disc";
    const std::vector<LayoutFinding> findings = FindingsOf(dvd.get());
    std::vector<std::string> found;
    for (const LayoutFinding& f : findings) found.push_back(Describe(f));
    // Comparing whole lists also catches a side effect: an edit that brings a second, unexpected
    // finding fails its row.
    EXPECT_EQ(found, c.findings);
    // Only the first finding is compared as a sentence, even in the row that expects two. The
    // unedited sample has none to describe.
    if (!findings.empty() && !c.sentence.empty()) {
      EXPECT_EQ(Sentence(findings.front()), c.sentence);
      EXPECT_EQ(quarn::burner::GetFindingSeverity(findings.front().kind), quarn::burner::FindingSeverity::Error);
    }
  }
}

// The findings of program chains, chapters and title search pointers alone
// (the jump pad disc has a finding of its first-play command).
std::vector<LayoutFinding> ChainFindingsOf(quarn::burner::IVideoDVD* dvd) {
  std::vector<LayoutFinding> chains;
  for (const LayoutFinding& f : FindingsOf(dvd)) {
    const auto kind = static_cast<std::uint32_t>(f.kind);
    // The range spans the kinds that the table above expects. A chain finding given a number
    // outside it would be dropped here without notice.
    if (kind >= 20 && kind <= 24) chains.push_back(f);
  }
  return chains;
}

// Every sample variant as dvdauthor made it (menus, none, jump pads, menus of
// commands only) gives no finding of these; the same chapter edit gives the
// same finding on each.
TEST_F(ChainFindingsTest, EverySampleVariantIsCleanAndTheChapterEditIsFoundOnEach) {
  for (const char* variant : {"pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu", "pal-jumppad", "pal-vmgm-commands",
                              "pal-vtsm-commands"}) {
    SCOPED_TRACE(variant);
    // The unedited copy is built first, which ties the finding of the second build to the edit and
    // not to the variant.
    DvdRef clean = BuildEdited(variant, [](const fs::path&) {});
    if (!clean) return;
    ASSERT_EQ(clean->GetLastError(), quarn::burner::NoError);
    std::vector<std::string> found;
    for (const LayoutFinding& f : ChainFindingsOf(clean.get())) found.push_back(Describe(f));
    // The empty list is written with its type because bare braces give EXPECT_EQ nothing to deduce
    // one from.
    EXPECT_EQ(found, std::vector<std::string>{});

    // Uses the same sample as the build just above, which has already shown that it is there.
    DvdRef edited = BuildEdited(variant, [](const fs::path& d) { testsupport::SetChapter(d, 1, 1, 1, 99, 1); });
    ASSERT_EQ(edited->GetLastError(), quarn::burner::NoError);
    const std::vector<LayoutFinding> findings = ChainFindingsOf(edited.get());
    // Stops the test on a wrong count, since the next lines read the first element.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, quarn::burner::FindingKind::ChapterChainMissing);
    EXPECT_EQ(findings[0].actual, 99);
  }
}

// A hostile table of many broken chapters says no more than its first few.
TEST_F(ChainFindingsTest, OnlyTheFirstFewBrokenChaptersOfATitleSetAreTold) {
  // Eleven chapters are broken: four of title 1 and three of title 2 in title set 1, and four in
  // title set 2. Chain 99 and chain 7 do not exist, while chain 2 does and lacks program 200, so
  // two kinds of chapter finding occur in the first set.
  DvdRef dvd = BuildEdited("pal-menu", [](const fs::path& d) {
    for (int chapter = 1; chapter <= 4; ++chapter) testsupport::SetChapter(d, 1, 1, chapter, 99, 1);
    for (int chapter = 1; chapter <= 3; ++chapter) testsupport::SetChapter(d, 1, 2, chapter, 2, 200);
    for (int chapter = 1; chapter <= 4; ++chapter) testsupport::SetChapter(d, 2, 1, chapter, 7, 1);
  });
  if (!dvd) return;
  ASSERT_EQ(dvd->GetLastError(), quarn::burner::NoError);
  // Indexed by the title set number of a finding; place 0 belongs to the video manager.
  int perSet[3] = {0, 0, 0};
  // Counts every finding without picking out the chain kinds. That works because this sample gives
  // none before it is edited.
  for (const LayoutFinding& f : FindingsOf(dvd.get())) ++perSet[f.titleSet];
  // The limit of four is shared by the titles and the two kinds within a title set, but each set
  // has its own: the second still reports four after the first has used up its share.
  EXPECT_EQ(perSet[1], 4);  // of the seven broken chapters of titles 1 and 2
  EXPECT_EQ(perSet[2], 4);  // all four
}

}  // namespace
