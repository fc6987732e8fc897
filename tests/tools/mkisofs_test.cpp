// The tool under genisoimage's command line, as the authoring front-ends call
// it: through a link named mkisofs, with the command templates they have
// written into them, their progress lines read the way they read them.
#include <gtest/gtest.h>

#include <cstdint>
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

// A front-end's reading of one stderr line: the percentage before "% done",
// which must be written with a decimal point. False for any other line.
bool ParseProgressLine(const std::string& line, double* percent) {
  static const std::regex form(R"(^ *([0-9]{1,3})\.([0-9]{2})% done, estimate finish (.+)$)");
  std::smatch match;
  if (!std::regex_match(line, match, form)) return false;
  *percent = std::stoi(match[1]) + std::stoi(match[2]) / 100.0;
  return true;
}

class MkisofsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v dvdauthor >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "real DVD-Video samples skipped: ffmpeg or dvdauthor is not installed";
    }
    fs::create_symlink(fs::path(VIDEODVD_BINARY_DIR) / "tools" / "videodvd", temp_ / "mkisofs");
    std::string why;
    folder_ = testsupport::SampleFolder("ntsc-menu", &why);
    ASSERT_FALSE(folder_.empty()) << why;
  }
  // Runs `mkisofs ARGS` (the link) with bash, after the assignments `env`.
  Outcome Mkisofs(const std::string& args, const std::string& env = "") {
    return Bash(env + " " + Quote((temp_ / "mkisofs").string()) + " " + args);
  }
  // Runs `script` with bash; its stdout and stderr apart.
  Outcome Bash(const std::string& script) {
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash(script, temp_ / ("out" + n), temp_ / ("err" + n));
  }
  std::string Folder() const { return Quote(folder_.string()); }
  fs::path Path(const std::string& name) const { return temp_ / name; }

  testsupport::TempDir temp_;
  fs::path folder_;
  int counter_ = 0;
};

TEST_F(MkisofsTest, TheFrontEndsTemplatesWriteADvdVideoImageAndPrintItsSize) {
  struct Case {
    const char* frontEnd;
    std::string args;  // before the folder
    const char* label;
  };
  const std::vector<Case> cases = {
      {"DVDStyler", "-V MYDISC -o " + Quote(Path("dvdstyler.iso").string()) + " -dvd-video", "MYDISC"},
      {"DeVeDe", "-dvd-video -V DVDVIDEO -v -udf -o " + Quote(Path("devede.iso").string()), "DVDVIDEO"},
  };
  const Outcome size = Mkisofs("-quiet -print-size " + Folder());
  ASSERT_EQ(size.status, 0) << size.err;
  EXPECT_EQ(size.err, "") << "-quiet";
  EXPECT_TRUE(std::regex_match(size.out, std::regex("[0-9]+\n"))) << "not a bare number: " << size.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontEnd);
    const Outcome run = Mkisofs(c.args + " " + Folder());
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path iso = Path(std::string(c.frontEnd == std::string("DVDStyler") ? "dvdstyler" : "devede") + ".iso");
    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(iso);
    const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.udfLabel, c.label);
    EXPECT_EQ(parsed.isoLabel, c.label);
    EXPECT_EQ(parsed.udf.count("/VIDEO_TS/VIDEO_TS.IFO"), 1u);
    testsupport::CheckPlayerSectors(image, parsed);
    EXPECT_EQ(size.out, std::to_string(image.size() / 2048) + "\n");
    EXPECT_NE(run.err.find("\n" + std::to_string(image.size() / 2048) + " extents written (" +
                           std::to_string(image.size() >> 20) + " MB)\n"),
              std::string::npos)
        << run.err;
  }
  const Outcome loud = Mkisofs("-print-size " + Folder());
  EXPECT_EQ(loud.out, size.out);
  EXPECT_EQ(loud.err, "Total extents scheduled to be written = " + size.out);
}

TEST_F(MkisofsTest, ProgressLinesParseAsTheFrontEndsReadThemAndEndAtAHundred) {
  // A German locale writes "12,34" where C writes "12.34": the lines must not follow it.
  std::string env = "LC_ALL=C";
  const fs::path locales = Path("locales");
  fs::create_directory(locales);
  if (std::system(
          ("localedef -i de_DE -f UTF-8 " + Quote((locales / "de_DE.UTF-8").string()) + " >/dev/null 2>&1").c_str()) ==
      0) {
    env = "LOCPATH=" + Quote(locales.string()) + " LC_ALL=de_DE.UTF-8";
    const Outcome probe = Bash("env " + env + " printf %.2f 1,5");
    ASSERT_EQ(probe.out, "1,50") << "the German locale is not in effect: " << probe.err;
  } else {
    std::printf("localedef of de_DE.UTF-8 failed (locales package missing?): the progress ran under C only\n");
  }
  const Outcome run = Mkisofs("-dvd-video -o " + Quote(Path("p.iso").string()) + " " + Folder(), env);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.err);
  std::string line;
  std::vector<double> percents;
  while (std::getline(lines, line)) {
    double percent = 0;
    if (ParseProgressLine(line, &percent)) {
      percents.push_back(percent);
    } else {
      EXPECT_EQ(line.find("% done"), std::string::npos) << "a progress line a front-end cannot read: " << line;
    }
  }
  ASSERT_FALSE(percents.empty()) << run.err;
  for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]);
  EXPECT_EQ(percents.back(), 100.0);
}

TEST_F(MkisofsTest, WhatTheFrontIsNotForIsRefusedAndIgnoredFlagsAreNotedUnderVerbose) {
  struct Case {
    std::string args;
    int status;
    const char* inErr;  // "" for nothing on stderr
  };
  const std::vector<Case> cases = {
      {"-graft-points /VIDEO_TS=" + Folder() + " " + Folder(), 2, "places /VIDEO_TS, which pathspec '/VIDEO_TS="},
      {"-print-size -hfs " + Folder(), 2, "option '-hfs' is not supported"},
      {"-print-size " + Folder() + " " + Folder(), 2, "placed already"},
      {"-print-size -V", 2, "-V needs a value"},
      {"-quiet -print-size -J -r -R " + Folder(), 0, ""},
      {"-print-size -v -J " + Folder(), 0, "note: -J ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome run = Mkisofs(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.inErr == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
  }
}

}  // namespace
