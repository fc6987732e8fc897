// The folders people give: VIDEO_TS itself, and copies whose names lost their
// upper case. Run through bash on real DVD-Video folders made by ffmpeg and
// dvdauthor; images are read back with the independent reader of tests/support.
#include "tools/Folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Outcome;
using tooltest::Quote;
using tooltest::ReadAll;

std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

TEST(DvdVideoFileNameTest, OnlyTheNamesOfVideoTsInUpperCase) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"VIDEO_TS.IFO", true},   {"VIDEO_TS.BUP", true},  {"VIDEO_TS.VOB", true},  {"VTS_01_0.IFO", true},
      {"VTS_99_9.VOB", true},   {"VTS_01_1.BUP", true},  {"vts_01_1.vob", false}, {"VTS_1_1.VOB", false},
      {"VTS_01_1.VOBX", false}, {"VTS_0A_1.VOB", false}, {"VIDEO_TS.TXT", false}, {"VIDEO_TS", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(videodvd_tool::IsDvdVideoFileName(name), want) << name;
  EXPECT_EQ(videodvd_tool::AsciiUpper(u8"vts_01_1.vob \u00e9"), u8"VTS_01_1.VOB \u00e9");
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v dvdauthor >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "real DVD-Video samples skipped: ffmpeg or dvdauthor is not installed";
    }
    std::string why;
    sample_ = testsupport::SampleFolder("pal-menu", &why);
    ASSERT_FALSE(sample_.empty()) << why;
  }
  Outcome Bash(const std::string& script) {
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash(script, temp_ / ("out" + n), temp_ / ("err" + n));
  }
  // The image of `folder` with a fixed label and time, so that two images compare byte for byte.
  std::vector<std::uint8_t> Image(const std::string& folder, const std::string& flags = "") {
    const fs::path iso = temp_ / ("image" + std::to_string(counter_) + ".iso");
    const Outcome run = Bash("SOURCE_DATE_EPOCH=1700000000 " + tooltest::ToolCommand() + " image " + Quote(folder) +
                             " -V DISC -o " + Quote(iso.string()) + " " + flags);
    EXPECT_EQ(run.status, 0) << run.err;
    return testsupport::ReadWholeFile(iso);
  }
  // A copy of the sample with the names of `lower` (under VIDEO_TS, or "VIDEO_TS" itself) in lower case.
  fs::path LowerCaseCopy(const std::string& name, const std::vector<std::string>& lower) {
    const fs::path copy = temp_ / name;
    fs::copy(sample_, copy, fs::copy_options::recursive);
    for (const std::string& file : lower) {
      if (file != "VIDEO_TS") fs::rename(copy / "VIDEO_TS" / file, copy / "VIDEO_TS" / Lower(file));
    }
    for (const std::string& file : lower) {
      if (file == "VIDEO_TS") fs::rename(copy / "VIDEO_TS", copy / "video_ts");
    }
    return copy;
  }

  testsupport::TempDir temp_;
  fs::path sample_;
  int counter_ = 0;
};

TEST_F(FolderTest, TheVideoTsFolderItselfIsTakenAsItsParentWithANote) {
  const std::vector<std::uint8_t> want = Image(sample_.string());
  ASSERT_FALSE(want.empty());
  for (const std::string& given : {(sample_ / "VIDEO_TS").string(), (sample_ / "VIDEO_TS").string() + "/"}) {
    SCOPED_TRACE(given);
    const Outcome check = Bash(tooltest::ToolCommand() + " check " + Quote(given));
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.err.find("videodvd: note: '" + given +
                             "' is the VIDEO_TS folder itself; taking the folder that "
                             "holds it, '" +
                             sample_.string() + "'"),
              std::string::npos)
        << check.err;
    EXPECT_TRUE(Image(given) == want) << "the image of VIDEO_TS is not the image of its parent";
  }
  const Outcome relative = Bash("cd " + Quote(sample_.string()) + " && " + tooltest::ToolCommand() + " check VIDEO_TS");
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_NE(relative.err.find("taking the folder that holds it, '.'"), std::string::npos) << relative.err;
}

TEST_F(FolderTest, NamesThatDifferOnlyInCaseAreRefusedWithTheRenamesToMake) {
  struct Case {
    const char* what;
    std::vector<std::string> lower;
    std::vector<std::string> renames;  // as the refusal names them, under the folder
  };
  const std::vector<Case> cases = {
      {"one title VOB", {"VTS_01_1.VOB"}, {"'VIDEO_TS/vts_01_1.vob' to 'VIDEO_TS/VTS_01_1.VOB'"}},
      {"the folder", {"VIDEO_TS"}, {"'video_ts' to 'VIDEO_TS'"}},
      {"the folder and an IFO",
       {"VIDEO_TS", "VIDEO_TS.IFO"},
       {"'video_ts' to 'VIDEO_TS', 'VIDEO_TS/video_ts.ifo' to 'VIDEO_TS/VIDEO_TS.IFO'"}},
  };
  const std::vector<std::uint8_t> want = Image(sample_.string());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path copy = LowerCaseCopy("copy" + std::to_string(i), c.lower);
    for (const char* command : {"check", "size"}) {
      const Outcome run = Bash(tooltest::ToolCommand() + " " + command + " " + Quote(copy.string()));
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find("only in case, and players look for no other: rename " + c.renames[0] + "; or write"),
                std::string::npos)
          << run.err;
    }
    // --uppercase images it under the required names, as if it had them, and renames nothing.
    EXPECT_TRUE(Image(copy.string(), "--uppercase") == want) << "the image differs from the upper-case folder's";
    const bool lowerFolder = std::find(c.lower.begin(), c.lower.end(), "VIDEO_TS") != c.lower.end();
    const fs::path videoTs = copy / (lowerFolder ? "video_ts" : "VIDEO_TS");
    EXPECT_TRUE(fs::is_directory(videoTs)) << "the source folder was renamed";
    for (const std::string& file : c.lower) {
      if (file != "VIDEO_TS") {
        EXPECT_TRUE(fs::exists(videoTs / Lower(file))) << file << " was renamed";
      }
    }

    // The mv lines of the refusal, run as given, make a folder that passes.
    const Outcome refusal = Bash(tooltest::ToolCommand() + " check " + Quote(copy.string()));
    std::istringstream lines(refusal.err);
    std::string line, script = "set -e";
    while (std::getline(lines, line)) {
      if (line.rfind("    mv ", 0) == 0) script += "; " + line.substr(4);
    }
    ASSERT_NE(script, "set -e") << refusal.err;
    const Outcome renamed = Bash(script);
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    const Outcome after = Bash(tooltest::ToolCommand() + " check " + Quote(copy.string()));
    EXPECT_EQ(after.status, 0) << after.err;
  }
}

TEST(JunkFileNameTest, WhatDoesNotBelongOnTheDiscWhateverTheCase) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Thumbs.db", true},     {"thumbs.db", true},     {"THUMBS.DB", true},     {".DS_Store", true},
      {".ds_store", true},     {"desktop.ini", true},   {"Desktop.ini", true},   {"VTS_01_0.BAK", true},
      {"notes.bak", true},     {"disc.iso", true},      {"OLD.ISO", true},       {"dvdauthor.xml", true},
      {"DVDAUTHOR.XML", true}, {"VIDEO_TS.IFO", false}, {"VIDEO_TS.BUP", false}, {"vts_01_1.vob", false},
      {"VTS_02_0.BUP", false}, {".bak", false},         {".iso", false},         {"Thumbs.db.txt", false},
      {"menu.xml", false},     {"notes.txt", false},    {"iso", false},          {"backup", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(videodvd_tool::IsJunkFileName(name), want) << name;
}

// Files that do not belong on the disc, planted in the root, AUDIO_TS and
// VIDEO_TS of a copy: one warning names them all (check, plan, size, image),
// --exclude-junk leaves them out of the image, which still verifies, and no
// DVD-Video file or other file is left out with them.
TEST_F(FolderTest, JunkFilesAreNamedInOneWarningAndLeftOutOnRequest) {
  const fs::path copy = temp_ / "junk";
  fs::copy(sample_, copy, fs::copy_options::recursive);
  fs::create_directories(copy / "AUDIO_TS");
  const std::vector<std::string> junk = {"/.DS_Store",
                                         "/AUDIO_TS/Thumbs.db",
                                         "/VIDEO_TS/desktop.ini",
                                         "/VIDEO_TS/VTS_01_0.BAK",
                                         "/VIDEO_TS/thumbs.db",
                                         "/dvdauthor.xml",
                                         "/old.iso"};
  for (const std::string& path : junk) std::ofstream(copy.string() + path) << "junk";
  std::ofstream(copy / "notes.txt") << "kept";
  std::vector<std::string> sorted = junk;
  std::sort(sorted.begin(), sorted.end());
  std::string names;
  for (const std::string& path : sorted) names += (names.empty() ? "" : ", ") + path;
  const std::string warning =
      "videodvd: warning: 7 files do not belong on a DVD-Video disc: " + names + " (--exclude-junk leaves them out)\n";
  const std::string frontWarning =
      "videodvd: warning: 7 files do not belong on a DVD-Video disc: " + names + " (-m NAME leaves them out)\n";
  const std::string note = "videodvd: note: left out 7 files that do not belong on a DVD-Video disc: " + names + "\n";
  const std::string tool = tooltest::ToolCommand();
  const fs::path iso = temp_ / "junk.iso";
  const fs::path svg = temp_ / "junk.svg";
  const struct {
    std::string command;
    const std::string& said;
  } runs[] = {
      {"check " + Quote(copy.string()), warning},
      {"plan " + Quote(copy.string()), warning},
      {"map " + Quote(copy.string()) + " -o " + Quote(svg.string()), warning},
      {"size " + Quote(copy.string()), warning},
      {"image " + Quote(copy.string()) + " -o " + Quote(iso.string()), warning},
      {"check " + Quote(copy.string()) + " --exclude-junk", note},
      {"plan " + Quote(copy.string()) + " --exclude-junk", note},
      {"size " + Quote(copy.string()) + " --exclude-junk", note},
      // The front names its own way of leaving a name out.
      {"mkisofs -quiet -print-size " + Quote(copy.string()), frontWarning},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.command);
    const Outcome outcome = Bash(tool + " " + run.command);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::size_t at = outcome.err.find(run.said);
    EXPECT_NE(at, std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("do not belong", at + run.said.size()), std::string::npos) << "said twice";
  }
  const testsupport::ParsedImage with = testsupport::ParseImage(testsupport::ReadWholeFile(iso));
  for (const std::string& path : junk) EXPECT_EQ(with.udf.count(path), 1u) << path << " is not in the image";

  fs::remove(iso);
  const Outcome excluded =
      Bash(tool + " image " + Quote(copy.string()) + " -o " + Quote(iso.string()) + " --exclude-junk");
  ASSERT_EQ(excluded.status, 0) << excluded.err;
  const testsupport::ParsedImage without = testsupport::ParseImage(testsupport::ReadWholeFile(iso));
  EXPECT_TRUE(without.errors.empty());
  for (const std::string& path : junk) {
    EXPECT_EQ(without.udf.count(path), 0u) << path;
    EXPECT_EQ(without.joliet.count(path), 0u) << path;
  }
  EXPECT_EQ(without.udf.count("/notes.txt"), 1u);
  for (const fs::directory_entry& entry : fs::directory_iterator(sample_ / "VIDEO_TS")) {
    const std::string path = "/VIDEO_TS/" + entry.path().filename().string();
    EXPECT_EQ(without.udf.count(path), 1u) << path << " was left out";
  }
  const Outcome verified = Bash(tool + " verify " + Quote(iso.string()));
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

// A lower-case audio_ts is given its upper-case name with the others: by
// --uppercase in UDF and Joliet, and in the renames of the refusal. Alone it
// refuses nothing.
TEST_F(FolderTest, ALowerCaseAudioTsIsRenamedWithTheOthers) {
  const fs::path copy = LowerCaseCopy("audio", {"VTS_01_1.VOB"});
  if (fs::is_directory(copy / "AUDIO_TS"))
    fs::rename(copy / "AUDIO_TS", copy / "audio_ts");
  else
    fs::create_directory(copy / "audio_ts");
  const fs::path iso = temp_ / "upper.iso";
  const Outcome written =
      Bash(tooltest::ToolCommand() + " image " + Quote(copy.string()) + " -o " + Quote(iso.string()) + " --uppercase");
  ASSERT_EQ(written.status, 0) << written.err;
  const testsupport::ParsedImage image = testsupport::ParseImage(testsupport::ReadWholeFile(iso));
  EXPECT_EQ(image.udf.count("/AUDIO_TS"), 1u);
  EXPECT_EQ(image.joliet.count("/AUDIO_TS"), 1u);
  EXPECT_EQ(image.udf.count("/audio_ts"), 0u);
  EXPECT_EQ(image.joliet.count("/audio_ts"), 0u);

  const Outcome refusal = Bash(tooltest::ToolCommand() + " check " + Quote(copy.string()));
  EXPECT_EQ(refusal.status, 1);
  const std::string mv = "    mv " + (copy / "audio_ts").string() + " " + (copy / "AUDIO_TS").string() + "\n";
  EXPECT_NE(refusal.err.find(mv), std::string::npos) << refusal.err;
  EXPECT_NE(refusal.err.find("rename 'audio_ts' to 'AUDIO_TS', 'VIDEO_TS/vts_01_1.vob' to"), std::string::npos)
      << refusal.err;

  fs::rename(copy / "VIDEO_TS" / "vts_01_1.vob", copy / "VIDEO_TS" / "VTS_01_1.VOB");
  const Outcome alone = Bash(tooltest::ToolCommand() + " check " + Quote(copy.string()));
  EXPECT_EQ(alone.status, 0) << alone.err;
}

// `cd VIDEO_TS && videodvd check .` is `videodvd check ../VIDEO_TS`: the same
// status, the same report, the same lines on stderr but for the argument named.
TEST_F(FolderTest, DotInsideVideoTsIsTheVideoTsFolderItself) {
  const fs::path refused = LowerCaseCopy("refused", {"VTS_01_1.VOB"});
  for (const fs::path& folder : {sample_, refused}) {
    SCOPED_TRACE(folder.string());
    const std::string in = "cd " + Quote((folder / "VIDEO_TS").string()) + " && " + tooltest::ToolCommand();
    const Outcome parent = Bash(in + " check ../VIDEO_TS");
    for (const std::string& given : {std::string("."), std::string("./")}) {
      SCOPED_TRACE(given);
      const Outcome dot = Bash(in + " check " + given);
      EXPECT_EQ(dot.status, parent.status);
      EXPECT_EQ(dot.out, parent.out);
      std::string err = dot.err;
      const std::string named = "'" + given + "' is the VIDEO_TS folder itself";
      const std::size_t at = err.find(named);
      ASSERT_NE(at, std::string::npos) << err;
      err.replace(at, named.size(), "'../VIDEO_TS' is the VIDEO_TS folder itself");
      EXPECT_EQ(err, parent.err);
    }
  }
}

}  // namespace
