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

// The identifiers of an ISO 9660 volume descriptor (primary, or Joliet with
// `joliet`), trailing spaces removed, as "System id: LINUX" lines; "" when the
// image has no such descriptor. Joliet's UCS-2 is shown as UTF-8 for ASCII and
// as "?" for the rest.
std::string VolumeDescriptorIds(const std::vector<std::uint8_t>& image, bool joliet) {
  for (std::size_t sector = 16; (sector + 1) * 2048 <= image.size() && sector < 32; ++sector) {
    const std::uint8_t* d = image.data() + sector * 2048;
    if (std::string(reinterpret_cast<const char*>(d + 1), 5) != "CD001" || d[0] == 255) break;
    if (d[0] != (joliet ? 2 : 1)) continue;
    const auto text = [&](std::size_t at, std::size_t length) {
      std::string out;
      for (std::size_t i = 0; i < length; i += joliet ? 2 : 1) {
        const unsigned c = joliet ? (d[at + i] << 8 | d[at + i + 1]) : d[at + i];
        out += c < 0x80 ? static_cast<char>(c) : '?';
      }
      return out.substr(0, out.find_last_not_of(' ') + 1);
    };
    return "System id: " + text(8, 32) + "\nVolume set id: " + text(190, 128) + "\nPublisher id: " + text(318, 128) +
           "\nData preparer id: " + text(446, 128) + "\nApplication id: " + text(574, 128) +
           "\nVolume set size is: " + std::to_string(d[120] | d[121] << 8) +
           "\nVolume set sequence number is: " + std::to_string(d[124] | d[125] << 8) + "\n";
  }
  return "";
}

// The volume set identifier of the UDF primary volume descriptor (tag 1 at its
// own sector), its dstring as Latin-1 bytes; "" when none is found.
std::string UdfVolumeSetId(const std::vector<std::uint8_t>& image) {
  for (std::size_t sector = 16; (sector + 1) * 2048 <= image.size() && sector < 512; ++sector) {
    const std::uint8_t* d = image.data() + sector * 2048;
    const std::uint32_t location = d[12] | d[13] << 8 | d[14] << 16 | static_cast<std::uint32_t>(d[15]) << 24;
    if ((d[0] | d[1] << 8) != 1 || location != sector) continue;
    const std::uint8_t* field = d + 72;  // 128 bytes: compression id, characters, length last
    if (field[0] != 8) return "";
    return std::string(reinterpret_cast<const char*>(field + 1), field[127] > 0 ? field[127] - 1 : 0);
  }
  return "";
}

// The probes the front-ends run before they use the program, through each name
// it answers to: exit 0, and what each front-end's parser looks for.
TEST(MkisofsProbeTest, HelpAndVersionAnswerEveryFrontEndsProbe) {
  const testsupport::TempDir temp;
  const fs::path tool = fs::path(VIDEODVD_BINARY_DIR) / "tools" / "videodvd";
  fs::create_symlink(tool, temp / "mkisofs");
  fs::create_symlink(tool, temp / "genisoimage");
  struct Way {
    std::string command;
    const char* name;  // the name the version line must give
  };
  const std::vector<Way> ways = {
      {Quote(tool.string()) + " mkisofs", "mkisofs"},
      {Quote((temp / "mkisofs").string()), "mkisofs"},
      {Quote((temp / "genisoimage").string()), "genisoimage"},
  };
  // K3b: the program's name, then a version of two or three numbers.
  const std::regex k3b(R"((mkisofs|genisoimage)\s+(\d+\.\d+(\.\d+)?))");
  // Brasero (and its sscanf of "mkisofs %d.%d").
  const std::regex brasero(R"(mkisofs\s+(\d+)\.(\d+))");
  int counter = 0;
  for (const Way& way : ways) {
    for (const char* probe : {"--help", "-help", "-version", "--version"}) {
      SCOPED_TRACE(way.command + " " + probe);
      const std::string n = std::to_string(counter++);
      const Outcome run = tooltest::RunBash(way.command + " " + probe, temp / ("out" + n), temp / ("err" + n));
      EXPECT_EQ(run.status, 0) << run.err;
      if (std::string(probe).find("help") != std::string::npos) {
        for (const char* option : {"-dvd-video", "-udf", "-V", "-print-size"}) {
          EXPECT_TRUE(std::regex_search(run.out, std::regex(std::string("(^|\\s)") + option + "[\\s,]")))
              << option << " not listed in: " << run.out;
        }
        continue;
      }
      std::smatch match;
      ASSERT_TRUE(std::regex_search(run.out, match, k3b)) << run.out;
      EXPECT_EQ(match[1], way.name);
      EXPECT_EQ(run.out.rfind(way.name, 0), 0u) << "growisofs reads the program's name first: " << run.out;
      EXPECT_NE(run.out.find("videodvd "), std::string::npos) << run.out;
      if (std::string(way.name) == "mkisofs") {
        ASSERT_TRUE(std::regex_search(run.out, match, brasero)) << run.out;
        EXPECT_GE(std::stoi(match[1]), 2) << "front-ends pass -udf to mkisofs 2 and later";
      }
    }
  }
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
      {"-print-size -hfs " + Folder(), 2, "option '-hfs' is not supported: the front writes DVD-Video images"},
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

TEST_F(MkisofsTest, IdentifiersAreRecordedAndOptionsOfNoEffectAreAcceptedAndNoted) {
  struct Case {
    const char* frontEnd;
    std::string args;                // before the folder; -o is added
    std::string primary;             // the primary descriptor's identifiers, as VolumeDescriptorIds shows them
    std::string joliet;              // the Joliet descriptor's
    const char* udfVolumeSet;        // what follows the 16 hex digits of UDF's volume set identifier
    std::vector<const char*> notes;  // with -v: every option noted as ignored
  };
  const std::string sort = Quote(Path("sort.txt").string());
  const std::vector<Case> cases = {
      {"K3b",
       "-gui -volid L -volset '' -appid 'K3b 2.0' -publisher '' -preparer '' -sysid LINUX -volset-size 1 "
       "-volset-seqno 1 -sort " +
           sort + " -udf -iso-level 1 -dvd-video -v",
       "System id: LINUX\nVolume set id: \nPublisher id: \nData preparer id: \nApplication id: K3B 2.0\n"
       "Volume set size is: 1\nVolume set sequence number is: 1\n",
       "System id: LINUX\nVolume set id: \nPublisher id: \nData preparer id: \nApplication id: K3b 2.0\n"
       "Volume set size is: 1\nVolume set sequence number is: 1\n",
       "L",
       {"-gui", "-sort", "-iso-level"}},
      {"Brasero",
       "-input-charset utf8 -r -udf -dvd-video -V L -A Brasero-3.12 -sysid LINUX -quiet -v",
       "System id: LINUX\nVolume set id: \nPublisher id: \nData preparer id: \nApplication id: BRASERO-3.12\n"
       "Volume set size is: 1\nVolume set sequence number is: 1\n",
       "System id: LINUX\nVolume set id: \nPublisher id: \nData preparer id: \nApplication id: Brasero-3.12\n"
       "Volume set size is: 1\nVolume set sequence number is: 1\n",
       "L",
       {"-input-charset", "-r"}},
      {"every identifier",
       "-V L -publisher 'The Publisher' -preparer prep@example -volset 'Holiday set' -volset-size 3 "
       "-volset-seqno 2 -appid 'App é' -l -D -allow-limited-size -no-cache-inodes -jcharset utf8 -v",
       "System id: \nVolume set id: HOLIDAY SET\nPublisher id: THE PUBLISHER\nData preparer id: PREP_EXAMPLE\n"
       "Application id: APP _\nVolume set size is: 3\nVolume set sequence number is: 2\n",
       "System id: \nVolume set id: Holiday set\nPublisher id: The Publisher\nData preparer id: prep@example\n"
       "Application id: App ?\nVolume set size is: 3\nVolume set sequence number is: 2\n",
       "Holiday set",
       {"-l", "-D", "-allow-limited-size", "-no-cache-inodes", "-jcharset"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontEnd);
    const fs::path iso = Path(std::string(c.frontEnd) + ".iso");
    const Outcome run = Mkisofs(c.args + " -o " + Quote(iso.string()) + " " + Folder());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(iso);
    const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.isoLabel, "L");
    EXPECT_EQ(VolumeDescriptorIds(image, false), c.primary);
    EXPECT_EQ(VolumeDescriptorIds(image, true), c.joliet);
    const std::string volumeSet = UdfVolumeSetId(image);
    EXPECT_TRUE(std::regex_match(volumeSet, std::regex("[0-9A-F]{16} " + std::string(c.udfVolumeSet)))) << volumeSet;
    for (const char* option : c.notes) {
      EXPECT_NE(run.err.find(std::string("note: ") + option + " ignored: "), std::string::npos) << option << run.err;
    }
    // A peer reader shows the primary descriptor's identifiers the same way.
    if (std::system("command -v isoinfo >/dev/null 2>&1") == 0) {
      const Outcome info = Bash("isoinfo -d -i " + Quote(iso.string()));
      std::string wanted = c.primary;
      for (std::size_t line = 0; line < wanted.size(); line = wanted.find('\n', line) + 1) {
        const std::string one = wanted.substr(line, wanted.find('\n', line) - line + 1);
        EXPECT_NE(info.out.find(one), std::string::npos) << one << info.out;
      }
    }
  }
}

TEST_F(MkisofsTest, BadIdentifierValuesAreRefusedNamingTheOption) {
  struct Case {
    std::string args;
    const char* inErr;
  };
  const std::vector<Case> cases = {
      {"-print-size -volset-size 0 " + Folder(), "-volset-size needs a number of discs from 1 to 65535, not '0'"},
      {"-print-size -volset-seqno x " + Folder(), "-volset-seqno needs a number from 1 to 65535, not 'x'"},
      {"-print-size -volset-size 2 -volset-seqno 3 " + Folder(), "-volset-seqno 3 is past the volume set's size"},
      {"-print-size " + Folder() + " -publisher", "-publisher needs a value"},
      {"-print-size " + Folder() + " -sort", "-sort needs a value"},
      {"-print-size -no-such-option " + Folder(), "option '-no-such-option' is not supported: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome run = Mkisofs(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
  }
}

TEST_F(MkisofsTest, DashFFollowsASymbolicLinkOutOfTheFolder) {
  const fs::path dvd = Path("dvd");
  fs::copy(folder_, dvd, fs::copy_options::recursive);
  const fs::path outside = Path("outside");
  fs::create_directory(outside);
  std::ofstream(outside / "secret.txt") << "decoy kept outside the folder\n";
  fs::create_directories(dvd / "EXTRA");
  fs::create_symlink(fs::path("..") / ".." / "outside" / "secret.txt", dvd / "EXTRA" / "NOTES.TXT");

  const Outcome refused = Mkisofs("-quiet -o " + Quote(Path("no.iso").string()) + " " + Quote(dvd.string()));
  EXPECT_NE(refused.status, 0) << "a link out of the folder is not followed without -f";
  EXPECT_FALSE(fs::exists(Path("no.iso")));

  for (const char* flag : {"-f", "-follow-links"}) {
    SCOPED_TRACE(flag);
    const fs::path iso = Path(std::string("f") + flag + ".iso");
    const Outcome run = Mkisofs(std::string(flag) + " -quiet -o " + Quote(iso.string()) + " " + Quote(dvd.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(iso);
    const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    ASSERT_EQ(parsed.udf.count("/EXTRA/NOTES.TXT"), 1u);
    const testsupport::ImageExtent& notes = parsed.udf.at("/EXTRA/NOTES.TXT");
    const std::string bytes(image.begin() + notes.sector * 2048, image.begin() + notes.sector * 2048 + notes.size);
    EXPECT_EQ(bytes, "decoy kept outside the folder\n");
  }
}

}  // namespace
