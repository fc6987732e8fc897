// The tool under genisoimage's command line with graft points, as K3b and
// Brasero call it: a temporary VIDEO_TS of symbolic links to the files, path
// lists and exclusion lists written by the front-end, and what the front must
// refuse to place on a DVD-Video disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/DvdreadCheck.h"
#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/FrontEndImage.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Outcome;
using tooltest::Quote;

class MkisofsGraftTest : public testsupport::SampleFolderTest {
 protected:
  void SetUp() override {
    SampleFolderTest::SetUp();
    if (IsSkipped()) return;
    sample_ = Sample("ntsc-menu");
    ASSERT_FALSE(sample_.empty());
    fs::create_symlink(fs::path(VIDEODVD_BINARY_DIR) / "tools" / "videodvd", temp_ / "mkisofs");
    for (const fs::directory_entry& file : fs::directory_iterator(sample_ / "VIDEO_TS"))
      files_.push_back(file.path().filename().string());
    MakeLinks("k3b");
    fs::create_directory(Path("empty"));
  }
  // The front-ends' temporary folder `name`: VIDEO_TS made of links to the files, which lie elsewhere.
  void MakeLinks(const std::string& name) {
    fs::create_directories(Path(name) / "VIDEO_TS");
    for (const std::string& file : files_)
      fs::create_symlink(sample_ / "VIDEO_TS" / file, Path(name) / "VIDEO_TS" / file);
  }
  // Runs the tool as `program` ("mkisofs": the link; "videodvd mkisofs": the command) with `args`.
  Outcome Run(const std::string& program, const std::string& args) {
    const std::string tool =
        program == "mkisofs" ? Quote(Path("mkisofs").string()) : tooltest::ToolCommand() + " mkisofs";
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash("SOURCE_DATE_EPOCH=1700000000 " + tool + " " + args, Path("out" + n), Path("err" + n));
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
  fs::path Path(const std::string& name) const { return temp_ / name; }
  std::string Q(const std::string& name) const { return Quote(Path(name).string()); }

  testsupport::TempDir temp_;
  fs::path sample_;
  std::vector<std::string> files_;  // the names in the sample's VIDEO_TS
  int counter_ = 0;
};

// The image of the front-end's command line `args` (with -o or to standard
// output) and its -print-size: the size is the image's, the image verifies and
// holds the sample's bytes, and libdvdread reads every title from it.
TEST_F(MkisofsGraftTest, K3bAndBraseroGraftedTreesWriteTheSamplesImage) {
  if (sample_.empty()) return;
  const std::string links = Path("k3b").string();
  // K3b: its temporary folder on the command line, the rest of the project in the path list.
  Write("k3b.list", "AUDIO_TS=" + Path("empty").string() + "\n");
  Write("k3b.sort", Path("k3b").string() + "/VIDEO_TS/VIDEO_TS.IFO 100\n");
  // Brasero: every graft in the path list, an empty folder on the command line, and a stray file excluded.
  MakeLinks("brasero");
  std::ofstream(Path("brasero/VIDEO_TS/VIDEO_TS.tmp")) << "left by an editor";
  Write("brasero.list",
        "VIDEO_TS=" + Path("brasero").string() + "/VIDEO_TS\nAUDIO_TS=" + Path("empty").string() + "\n");
  Write("brasero.exclude", "*.tmp\n");
  // One graft per file, from links of other names (one with an '=', escaped).
  fs::create_directories(Path("odd"));
  std::string perFile;
  for (const std::string& name : files_) {
    const std::string odd = "x=" + name;
    fs::create_symlink(sample_ / "VIDEO_TS" / name, Path("odd") / odd);
    perFile += "VIDEO_TS/" + name + "=" + Path("odd").string() + "/x\\=" + name + "\r\n";
  }
  Write("files.list", perFile);
  struct Case {
    const char* frontEnd;
    std::string sizeArgs;   // the -print-size run
    std::string imageArgs;  // the image run: to OUT
  };
  const std::string k3b =
      "-gui -graft-points %s -volid K3B_DVD -volset '' -appid 'K3B THE CD KREATOR' -publisher '' "
      "-preparer '' -sysid LINUX -volset-size 1 -volset-seqno 1 -sort " +
      Q("k3b.sort") + " -udf -iso-level 1 -path-list " + Q("k3b.list") + " -dvd-video -f " + Quote(links);
  const std::string brasero = "-input-charset utf8 -r -udf -dvd-video -graft-points -path-list " + Q("brasero.list") +
                              " -exclude-list " + Q("brasero.exclude") +
                              " -V BRASERO_DVD -A Brasero-3.12 -sysid LINUX %s -f " + Q("empty");
  const std::string files = "-graft-points -dvd-video -udf -V FILES -f -path-list " + Q("files.list") + " %s";
  const auto with = [](std::string line, const std::string& what) { return line.replace(line.find("%s"), 2, what); };
  const std::vector<Case> cases = {
      {"K3b", with(k3b, "-print-size -quiet"), with(k3b, "") + " > OUT"},
      {"Brasero", with(brasero, "-quiet -print-size"), with(brasero, "-o OUT")},
      {"file grafts", with(files, "-print-size"), with(files, "-quiet -o OUT")},
  };
  for (const Case& c : cases) {
    for (const std::string program : {"videodvd mkisofs", "mkisofs"}) {
      SCOPED_TRACE(std::string(c.frontEnd) + " through " + program);
      const Outcome size = Run(program, c.sizeArgs);
      ASSERT_EQ(size.status, 0) << size.err;
      ASSERT_TRUE(std::regex_match(size.out, std::regex("[0-9]+\n"))) << size.out;
      const fs::path iso = Path("image" + std::to_string(counter_) + ".iso");
      std::string imageArgs = c.imageArgs;
      imageArgs.replace(imageArgs.find("OUT"), 3, Quote(iso.string()));
      const Outcome image = Run(program, imageArgs);
      ASSERT_EQ(image.status, 0) << image.err;
      tooltest::ExpectFrontEndImage(iso, size.out, sample_ / "VIDEO_TS", files_, temp_.path(), "",
                                    {"/VIDEO_TS/VIDEO_TS.tmp"});
      fs::remove(iso);
    }
  }
}

// What a DVD-Video disc cannot hold where a pathspec puts it, or pathspecs
// that cannot both be true, is refused naming the pathspec and why.
TEST_F(MkisofsGraftTest, GraftsADvdVideoDiscCannotHoldAreRefusedNamingThePathspec) {
  if (sample_.empty()) return;
  const std::string links = Path("k3b").string() + "/VIDEO_TS";
  const std::string real = (sample_ / "VIDEO_TS").string();
  const std::string videoTs = "VIDEO_TS=" + links;
  struct Case {
    std::string pathspec;  // after VIDEO_TS=links (alone: the only one)
    std::string why;
  };
  const std::vector<Case> cases = {
      {"VTS_01_1.VOB=" + real + "/VTS_01_1.VOB",
       "places /VTS_01_1.VOB: a file of VIDEO_TS is part of a DVD-Video disc only in /VIDEO_TS"},
      {"DVD/=" + real + "/VTS_01_0.IFO",
       "places /DVD/VTS_01_0.IFO: a file of VIDEO_TS is part of a DVD-Video disc only in /VIDEO_TS"},
      {"DVD=" + real, "places /DVD/VIDEO_TS.BUP: a file of VIDEO_TS is part of a DVD-Video disc only in /VIDEO_TS"},
      {"VIDEO_TS=" + real, "places /VIDEO_TS, which pathspec '" + videoTs + "' placed already"},
      {"VIDEO_TS/VIDEO_TS.IFO=" + real + "/VIDEO_TS.IFO",
       "places /VIDEO_TS/VIDEO_TS.IFO, which pathspec '" + videoTs + "' placed already"},
      {"VIDEO_TS/MORE=" + Path("empty").string(),
       "places the folder /VIDEO_TS/MORE: VIDEO_TS of a DVD-Video disc holds files only"},
      {"../AUDIO_TS=" + Path("empty").string(), "names '..' in its place in the image"},
      {"MISSING=" + Path("nothing").string(), "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pathspec);
    const Outcome run = Run("mkisofs", "-graft-points -f -print-size " + Quote(videoTs) + " " + Quote(c.pathspec));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("videodvd mkisofs: pathspec '" + c.pathspec + "' " + c.why), std::string::npos) << run.err;
  }
  // Alone, without -f: a temporary VIDEO_TS of links out of it, and a VIDEO_TS that is a file or in lower case.
  const std::vector<Case> alone = {
      {videoTs, "cannot be read: The symbolic link"},
      {"VIDEO_TS=" + real + "/VIDEO_TS.IFO", "places a file at /VIDEO_TS, where a DVD-Video disc has its folder"},
      {"video_ts=" + real, "places /video_ts: players look for VIDEO_TS in upper case only"},
  };
  for (const Case& c : alone) {
    SCOPED_TRACE(c.pathspec);
    const Outcome run = Run("videodvd mkisofs", "-graft-points -print-size " + Quote(c.pathspec));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("videodvd mkisofs: pathspec '" + c.pathspec + "' " + c.why), std::string::npos) << run.err;
  }
  const Outcome unfollowed = Run("mkisofs", "-graft-points -print-size " + Quote(videoTs));
  EXPECT_NE(unfollowed.err.find("(-f follows links out of the folder)"), std::string::npos) << unfollowed.err;
}

// -x leaves out a path on disk, -m a name or path matching a glob, and
// -exclude-list the globs of a file, each with what it holds.
TEST_F(MkisofsGraftTest, ExcludedPathsAndGlobsAreLeftOutOfTheImage) {
  if (sample_.empty()) return;
  fs::create_directories(Path("extra/sub"));
  for (const char* name : {"extra/notes.txt", "extra/keep.txt", "extra/sub/a.bak", "extra/sub/b.txt"}) {
    std::ofstream(Path(name)) << name;
  }
  Write("exclude.list", "notes.*\nsu[a-c]\n");
  struct Case {
    std::string options;
    std::vector<const char*> gone;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"-x " + Q("extra/notes.txt"), {"/EXTRA/notes.txt"}},
      {"-exclude-path " + Q("extra/sub"), {"/EXTRA/sub", "/EXTRA/sub/a.bak", "/EXTRA/sub/b.txt"}},
      {"-m '*.bak'", {"/EXTRA/sub/a.bak"}},
      {"-exclude 'note?.txt' -m '*/extra/keep.txt'", {"/EXTRA/notes.txt", "/EXTRA/keep.txt"}},
      {"-exclude-list " + Q("exclude.list"),
       {"/EXTRA/notes.txt", "/EXTRA/sub", "/EXTRA/sub/a.bak", "/EXTRA/sub/b.txt"}},
  };
  const std::vector<std::string> all = {"/EXTRA/notes.txt", "/EXTRA/keep.txt", "/EXTRA/sub", "/EXTRA/sub/a.bak",
                                        "/EXTRA/sub/b.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path iso = Path("x.iso");
    const Outcome run = Run("mkisofs", "-graft-points -f -quiet " + c.options + " -o " + Quote(iso.string()) +
                                           " VIDEO_TS=" + Q("k3b/VIDEO_TS") + " EXTRA=" + Q("extra"));
    ASSERT_EQ(run.status, 0) << run.err;
    const testsupport::ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(iso));
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.udf.count("/VIDEO_TS/VTS_01_1.VOB"), 1u);
    for (const std::string& path : all) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), path) != c.gone.end();
      EXPECT_EQ(parsed.udf.count(path), gone ? 0u : 1u) << path;
    }
  }
}

}  // namespace
