// Chapters, programs, program chains and title search pointers that a player
// cannot follow: check of the folder and verify of its image tell each under
// the same check name and sentence, and libdvdnav, a real player, shows what
// each does to a disc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ChainEdits.h"
#include "support/PlayerCheck.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChainDomain;
using testsupport::PlayRequest;
using testsupport::PlayTitle;
using tooltest::Outcome;
using tooltest::Quote;

// The check names of these rules, none of which a sound disc gives.
const char* const kChainChecks[] = {"[chapter-target]", "[program-entry-cell]", "[cell-count]", "[title-search]"};

bool HaveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

class ChainCheckTest : public testsupport::SampleFolderTest {
 protected:
  Outcome Bash(const std::string& script) { return tooltest::RunBash(script, temp_ / "out", temp_ / "err"); }
  Outcome Tool(const std::string& args) { return Bash(tooltest::ToolCommand() + " " + args); }
  // The tool's image of `folder`, written whatever its findings.
  fs::path ForcedImage(const fs::path& folder) {
    const fs::path image = temp_ / (folder.filename().string() + ".iso");
    const Outcome run = Tool("image --force " + Quote(folder.string()) + " -o " + Quote(image.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    return image;
  }
  testsupport::TempDir temp_;
};

TEST_F(ChainCheckTest, CheckAndVerifyTellTheSameFindingAndAPlayerFailsWhereItIsAnError) {
  // On the sample: title set 1 holds titles 1 (chain 1: 4 programs on 4
  // cells) and 2 (chain 2: 3 on 3), title set 2 title 3 (4 on 4); each
  // menu's first chain plays one program on one cell. `play` is what a
  // player is asked to do with the edited image; `playerFails` whether
  // libdvdnav fails at it (an error, a failed assertion or a crash).
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::string finding;  // the sentence and its check name
    PlayRequest play;
    bool playerFails;
    bool lsdvdFails = false;  // lsdvd, which lists every title's chapters, crashes on it
  };
  const Case cases[] = {
      {"chapter 1 of title 1 in program chain 99",
       [](const fs::path& d) { testsupport::SetChapter(d, 1, 1, 1, 99, 1); },
       "chapter 1 of title 1 of VTS_01_0.IFO names program chain 99, but the title set has 2 program chains "
       "[chapter-target]",
       PlayTitle(1), true, true},
      {"chapter 3 of title 2 at program 9 of its chain",
       [](const fs::path& d) { testsupport::SetChapter(d, 1, 2, 3, 2, 9); },
       "chapter 3 of title 2 of VTS_01_0.IFO names program 9 of its program chain, which has 3 programs "
       "[chapter-target]",
       PlayTitle(2, 3), true},
      {"program 4 entering at cell 9 of 4",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 1, ChainDomain::Titles, 1, 4, 9); },
       "program 4 of program chain 1 of VTS_01_0.IFO enters at cell 9, but the chain has 4 cells "
       "[program-entry-cell]",
       PlayTitle(1, 4), true},
      {"the video manager menu's program entering past its one cell",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 0, ChainDomain::Menu, 1, 1, 3); },
       "program 1 of menu program chain 1 of VIDEO_TS.IFO enters at cell 3, but the chain has 1 cell "
       "[program-entry-cell]",
       PlayRequest{}, true},
      // libdvdnav plays it: chapter 3 starts at cell 2, where chapter 2 does,
      // and chapter 2 holds no cell of its own.
      {"program 3 entering where program 2 does",
       [](const fs::path& d) { testsupport::SetProgramEntryCell(d, 1, ChainDomain::Titles, 1, 3, 2); },
       "program 3 of program chain 1 of VTS_01_0.IFO enters at cell 2, not after cell 2 where program 2 enters "
       "[program-entry-cell]",
       PlayTitle(1, 3), false},
      {"a chain without its program map",
       [](const fs::path& d) {
         testsupport::SetChainHeaderBytes(d, 1, ChainDomain::Titles, 1, 0xE6, {0, 0});
       },
       "program chain 1 of VTS_01_0.IFO counts 4 programs, but has no program map [cell-count]", PlayTitle(1), true},
      {"a chain counting a cell more than its playback table holds",
       [](const fs::path& d) { testsupport::SetChainHeaderBytes(d, 1, ChainDomain::Titles, 1, 3, {5}); },
       "program chain 1 of VTS_01_0.IFO counts 5 cells, but its cell playback table has room for 4 before the "
       "chain's next table [cell-count]",
       PlayTitle(1), true},
      // libdvdread only complains, and libdvdnav plays the cells.
      {"a chain without its cell position table",
       [](const fs::path& d) {
         testsupport::SetChainHeaderBytes(d, 1, ChainDomain::Titles, 1, 0xEA, {0, 0});
       },
       "program chain 1 of VTS_01_0.IFO counts 4 cells, but has no cell position table [cell-count]", PlayTitle(1),
       false},
      {"title 2 named title 3 of a title set of two",
       [](const fs::path& d) { testsupport::SetTitleSearchEntry(d, 2, 3, -1); },
       "title 2 of VIDEO_TS.IFO is title 3 of title set 1, but VTS_01_0.IFO holds 2 titles [title-search]",
       PlayTitle(2), true},
      // libdvdnav plays the title; the chapter 5 the pointer promises does
      // not start, as on the sample, which has no chapter 5 either.
      {"title 1 counting 5 of its 4 chapters", [](const fs::path& d) { testsupport::SetTitleSearchEntry(d, 1, -1, 5); },
       "title 1 of VIDEO_TS.IFO counts 5 chapters, but title 1 of VTS_01_0.IFO has 4 [title-search]", PlayTitle(1),
       false},
      {"title 3 counting 2 of its 4 chapters", [](const fs::path& d) { testsupport::SetTitleSearchEntry(d, 3, -1, 2); },
       "title 3 of VIDEO_TS.IFO counts 2 chapters, but title 1 of VTS_02_0.IFO has 4 [title-search]", PlayTitle(3, 3),
       true},
  };
  const fs::path sample = Sample("pal-menu");
  if (sample.empty()) return;
  const bool player = testsupport::HaveDvdnavPlayer();
  const bool lsdvd = HaveTool("lsdvd");
  if (lsdvd) {
    const Outcome listed = Bash("lsdvd " + Quote(ForcedImage(sample).string()));
    EXPECT_EQ(listed.status, 0) << listed.err;
  }
  if (player) {
    // The sample as it is plays wherever an edit below is played.
    const fs::path image = ForcedImage(sample);
    for (const Case& c : cases) {
      const testsupport::PlayResult played = testsupport::PlayWithDvdnav(image, c.play);
      EXPECT_EQ(played.exitCode, 0) << c.what << ": " << played.output;
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = temp_ / ("chains-" + std::to_string(&c - cases));
    testsupport::CopySample(sample, folder);
    c.edit(folder);

    const Outcome check = Tool("check " + Quote(folder.string()));
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.err.find("videodvd: warning: " + c.finding + "\n"), std::string::npos) << check.err;

    const fs::path image = ForcedImage(folder);
    const Outcome verify = Tool("verify " + Quote(image.string()));
    EXPECT_EQ(verify.status, 1) << verify.out;
    EXPECT_NE(verify.out.find("error: " + c.finding + "\n"), std::string::npos) << verify.out;

    if (lsdvd && c.lsdvdFails) {
      EXPECT_NE(Bash("lsdvd " + Quote(image.string())).status, 0);
    }
    if (!player) continue;
    const testsupport::PlayResult played = testsupport::PlayWithDvdnav(image, c.play);
    if (c.playerFails)
      EXPECT_NE(played.exitCode, 0) << played.output;
    else
      EXPECT_EQ(played.exitCode, 0) << played.output;
  }
  if (!player) GTEST_SKIP() << "libdvdnav is not installed: the findings were checked, not played";
}

// Every sample variant as dvdauthor made it, in the tool's image and in
// genisoimage's, gives none of these findings; the chapter of each that
// names a missing chain is told in all three alike.
TEST_F(ChainCheckTest, NoSampleVariantNorItsImagesGiveTheseFindingsUntilAChapterIsBroken) {
  const bool genisoimage = HaveTool("genisoimage");
  const std::string broken = "chapter 1 of title 1 of VTS_01_0.IFO names program chain 99";
  for (const char* variant : {"pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu", "pal-jumppad", "pal-vmgm-commands",
                              "pal-vtsm-commands"}) {
    SCOPED_TRACE(variant);
    const fs::path sample = Sample(variant);
    if (sample.empty()) return;
    for (const bool edited : {false, true}) {
      SCOPED_TRACE(edited ? "chapter 1 in chain 99" : "as made");
      const fs::path folder = temp_ / (std::string(variant) + (edited ? "-edited" : ""));
      testsupport::CopySample(sample, folder);
      if (edited) testsupport::SetChapter(folder, 1, 1, 1, 99, 1);
      // The jump pad disc is refused as made, for its first-play command.
      const bool jumpPad = std::string(variant) == "pal-jumppad";
      const Outcome check = Tool("check " + Quote(folder.string()));
      EXPECT_EQ(check.status, edited || jumpPad ? 1 : 0) << check.err;
      std::vector<Outcome> verified;
      verified.push_back(Tool("verify " + Quote(ForcedImage(folder).string())));
      if (genisoimage) {
        const fs::path theirs = temp_ / (folder.filename().string() + "-genisoimage.iso");
        ASSERT_EQ(Bash("genisoimage -quiet -dvd-video -udf -V SAMPLE -o " + Quote(theirs.string()) + " " +
                       Quote(folder.string()))
                      .status,
                  0);
        verified.push_back(Tool("verify " + Quote(theirs.string())));
      }
      if (edited) {
        EXPECT_NE(check.err.find("warning: " + broken), std::string::npos) << check.err;
        for (const Outcome& run : verified) {
          EXPECT_EQ(run.status, 1) << run.out;
          EXPECT_NE(run.out.find("error: " + broken), std::string::npos) << run.out;
        }
        continue;
      }
      for (const char* name : kChainChecks) EXPECT_EQ(check.err.find(name), std::string::npos) << check.err;
      for (const Outcome& run : verified) {
        if (!jumpPad) {
          EXPECT_NE(run.status, 1) << run.out;
        }
        for (const char* name : kChainChecks) EXPECT_EQ(run.out.find(name), std::string::npos) << run.out;
      }
    }
  }
  if (!genisoimage) GTEST_SKIP() << "genisoimage is not installed: the tool's images were verified alone";
}

}  // namespace
