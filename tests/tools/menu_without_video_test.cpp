// Folders that dvdauthor writes with menus of commands only and without their
// menu file (jumppad="yes", a video manager menu that jumps to a title, a
// title set menu that does): check takes them with a note, image writes them,
// verify accepts the image, and libdvdread reads every title of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/DvdreadCheck.h"
#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Outcome;
using tooltest::Quote;

// The note for the menu of title set `number` (0: the video manager).
std::string Note(int number) {
  const std::string base = number == 0 ? "VIDEO_TS" : "VTS_0" + std::to_string(number) + "_0";
  return "videodvd: note: " + base +
         ".IFO names a menu with no video (its program chains hold no cells); laid out without " + base + ".VOB\n";
}

struct Disc {
  const char* variant;
  std::vector<int> menus;  // the menus laid out without their file, in disc order
};

class MenuWithoutVideoToolTest : public testsupport::SampleFolderTest {
 protected:
  Outcome Bash(const std::string& script) {
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash(script, temp_ / ("out" + n), temp_ / ("err" + n));
  }

  testsupport::TempDir temp_;
  int counter_ = 0;
};

#if VIDEODVD_HAVE_DVDREAD
// Every title of the image through libdvdread's own tables: the title's
// program chain plays cells, and the first sector of each cell reads.
void ReadEveryTitle(const fs::path& image) {
  dvd_reader_t* dvd = DVDOpen(image.string().c_str());
  ASSERT_NE(dvd, nullptr);
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  ASSERT_NE(vmg->tt_srpt, nullptr);
  const int titles = vmg->tt_srpt->nr_of_srpts;
  EXPECT_GT(titles, 0);
  for (int t = 0; t < titles; ++t) {
    SCOPED_TRACE("title " + std::to_string(t + 1));
    const title_info_t& title = vmg->tt_srpt->title[t];
    ifo_handle_t* vts = ifoOpen(dvd, title.title_set_nr);
    ASSERT_NE(vts, nullptr);
    const ptt_info_t& part = vts->vts_ptt_srpt->title[title.vts_ttn - 1].ptt[0];
    const pgc_t* pgc = vts->vts_pgcit->pgci_srp[part.pgcn - 1].pgc;
    ASSERT_NE(pgc, nullptr);
    EXPECT_GT(pgc->nr_of_cells, 0);
    dvd_file_t* video = DVDOpenFile(dvd, title.title_set_nr, DVD_READ_TITLE_VOBS);
    ASSERT_NE(video, nullptr);
    std::vector<unsigned char> block(testsupport::kDvdreadBlock);
    for (int c = 0; c < pgc->nr_of_cells; ++c) {
      EXPECT_EQ(DVDReadBlocks(video, static_cast<int>(pgc->cell_playback[c].first_sector), 1, block.data()), 1)
          << "cell " << c + 1;
    }
    DVDCloseFile(video);
    ifoClose(vts);
  }
  ifoClose(vmg);
  DVDClose(dvd);
}
#endif

TEST_F(MenuWithoutVideoToolTest, CheckTakesTheFolderWithANoteAndTheImagePlays) {
  // The jump pad disc is not among them: its first-play command jumps to a
  // root menu that its title set does not have, which check refuses (see
  // JumpPadDiscIsRefusedForItsFirstPlayCommand).
  const std::vector<Disc> discs = {{"pal-vmgm-commands", {0}}, {"pal-vtsm-commands", {1, 2}}};
  for (const Disc& disc : discs) {
    SCOPED_TRACE(disc.variant);
    const fs::path folder = Sample(disc.variant);
    if (folder.empty()) continue;
    std::string notes;
    for (int number : disc.menus) notes += Note(number);

    const Outcome check = Bash(tooltest::ToolCommand() + " check " + Quote(folder.string()));
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, notes);
    EXPECT_EQ(check.out.rfind("valid DVD-Video: 2 title sets, ", 0), 0u) << check.out;

    // plan --json gives the same sentences to a program.
    const Outcome plan = Bash(tooltest::ToolCommand() + " plan " + Quote(folder.string()) + " --json");
    EXPECT_EQ(plan.status, 0) << plan.err;
    const nlohmann::json parsedPlan = nlohmann::json::parse(plan.out);
    std::string jsonNotes;
    for (const nlohmann::json& note : parsedPlan.at("notes"))
      jsonNotes += "videodvd: note: " + note.get<std::string>() + "\n";
    EXPECT_EQ(jsonNotes, notes);
    EXPECT_TRUE(parsedPlan.at("warnings").empty());

    const fs::path image = temp_ / (std::string(disc.variant) + ".iso");
    const Outcome written =
        Bash(tooltest::ToolCommand() + " image " + Quote(folder.string()) + " -o " + Quote(image.string()));
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err.rfind(notes, 0), 0u) << written.err;

    const Outcome verified = Bash(tooltest::ToolCommand() + " verify " + Quote(image.string()));
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("good DVD-Video image: 0 errors, 0 warnings"), std::string::npos) << verified.out;
    for (int number : disc.menus) {
      const std::string base = number == 0 ? "VIDEO_TS" : "VTS_0" + std::to_string(number) + "_0";
      EXPECT_NE(verified.out.find("the menu that " + base + ".IFO names without " + base +
                                  ".VOB: its program chains hold no cells"),
                std::string::npos)
          << verified.out;
    }

    // What a standalone player reads, by the tests' own reader of the image.
    const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(image);
    const testsupport::ParsedImage parsed = testsupport::ParseImage(bytes);
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    testsupport::CheckPlayerSectors(bytes, parsed);
#if VIDEODVD_HAVE_DVDREAD
    testsupport::CheckWithLibdvdread(image, folder / "VIDEO_TS");
    ReadEveryTitle(image);
#endif
  }
}

TEST_F(MenuWithoutVideoToolTest, JumpPadDiscIsRefusedForItsFirstPlayCommand) {
  const fs::path folder = Sample("pal-jumppad");
  if (folder.empty()) return;
  const Outcome check = Bash(tooltest::ToolCommand() + " check " + Quote(folder.string()));
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.err, Note(0) + Note(1) + Note(2) +
                           "videodvd: warning: JumpSS VTSM 1:1 root (first-play chain pre command 1 of VIDEO_TS.IFO) "
                           "names what the disc does not have [command-target]\n"
                           "videodvd: refused: a player may not play this disc (image --force writes it all the "
                           "same)\n");
}

// A command of an unknown opcode is a risk that check names but takes (a
// warning), one whose target is not there refuses the folder (an error).
TEST_F(MenuWithoutVideoToolTest, CheckTakesAnUnknownCommandAndRefusesAMissingTarget) {
  const fs::path original = Sample("pal-menu");
  if (original.empty()) return;
  struct Case {
    std::string from, to;
    int status;
    std::string warning;
  };
  const Case cases[] = {
      {std::string("\x30\x01\0\0\0\0\0\0", 8), std::string("\x30\x0f\0\0\0\0\0\0", 8), 0,
       "videodvd: warning: title chain 1 post command 1 of VTS_02_0.IFO is no command a player knows "
       "(30 0f 00 00 00 00 00 00) [command-unknown]\n"},
      {std::string("\x30\x01\0\0\0\0\0\0", 8), std::string("\x30\x03\0\0\0\x05\0\0", 8), 1,
       "videodvd: warning: JumpVTS_TT 5 (title chain 1 post command 1 of VTS_02_0.IFO) names what the disc does not "
       "have (it has 1) [command-target]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    const fs::path folder = temp_ / ("edited" + std::to_string(counter_++));
    fs::create_directories(folder);
    fs::copy(original, folder, fs::copy_options::recursive);
    for (const char* name : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
      const fs::path path = folder / "VIDEO_TS" / name;
      std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(path);
      std::string text(bytes.begin(), bytes.end());
      const std::size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, c.to.size(), c.to);
      testsupport::WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    const Outcome check = Bash(tooltest::ToolCommand() + " check " + Quote(folder.string()));
    EXPECT_EQ(check.status, c.status) << check.err;
    EXPECT_EQ(check.err.rfind(c.warning, 0), 0u) << check.err;
  }
}

}  // namespace
