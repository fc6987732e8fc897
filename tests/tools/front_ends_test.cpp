// The tool as the authoring and burning front-ends run it, through links named
// mkisofs and genisoimage: each program's probe and the argument lines written
// into its source, on a real dvdauthor folder. K3b and Brasero hand over their
// temporary VIDEO_TS of symbolic links with -f; the programs that run
// dvdauthor themselves hand over its output folder, which holds the files.
// Brasero refuses a program that is a symbolic link, so it runs copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// What a front-end reads from its probe's output.
enum class ProbeCheck {
  kExitStatus,      // only that it exits 0
  kK3bVersion,      // the program's name, then two or three numbers
  kBraseroVersion,  // sscanf "mkisofs %d.%d" (2.0 or later) or "genisoimage %d.%d.%d" (1.1.0 or later)
  kFoundByName,     // none in the source the line comes from: the program is run by its name, found on PATH
};

struct Row {
  const char* program;
  std::string probe;  // the probe's arguments ("" with kFoundByName)
  ProbeCheck check;
  std::string sizeArgs;   // the -print-size run
  std::string imageArgs;  // the image run, OUT standing for the image's path
  std::string label;      // the UDF label the image must carry ("" when the line gives none)
  bool copies = false;    // run through copies of the tool rather than the links
};

class FrontEndsTest : public testsupport::SampleFolderTest {
 protected:
  void SetUp() override {
    SampleFolderTest::SetUp();
    if (IsSkipped()) return;
    sample_ = Sample("ntsc-menu");
    ASSERT_FALSE(sample_.empty());
    const fs::path tool = fs::path(VIDEODVD_BINARY_DIR) / "tools" / "videodvd";
    fs::create_symlink(tool, Path("mkisofs"));
    fs::create_symlink(tool, Path("genisoimage"));
    // Brasero takes no program on PATH that is a symbolic link: it runs copies of the tool.
    fs::create_directory(Path("copies"));
    fs::copy_file(tool, Path("copies/mkisofs"));
    fs::copy_file(tool, Path("copies/genisoimage"));
    // K3b's and Brasero's temporary folder: VIDEO_TS made of links to the files, which lie elsewhere.
    fs::create_directories(Path("links") / "VIDEO_TS");
    for (const fs::directory_entry& file : fs::directory_iterator(sample_ / "VIDEO_TS")) {
      files_.push_back(file.path().filename().string());
      fs::create_symlink(file.path(), Path("links") / "VIDEO_TS" / file.path().filename());
    }
    fs::create_directory(Path("empty"));
    // The folder dvdauthor wrote for the programs that author the disc themselves.
    fs::copy(sample_, Path("dvd"), fs::copy_options::recursive);
  }
  // Runs `program` (a link or a copy of the tool in the temporary folder) with `args` in a shell.
  Outcome Run(const std::string& program, const std::string& args) {
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash("SOURCE_DATE_EPOCH=1700000000 " + Quote(Path(program).string()) + " " + args,
                             Path("out" + n), Path("err" + n));
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
  fs::path Path(const std::string& name) const { return temp_ / name; }
  std::string Q(const std::string& name) const { return Quote(Path(name).string()); }

  // Checks the probe of `row` through `program`, the link or copy called `name`.
  void CheckProbe(const Row& row, const std::string& program, const std::string& name) {
    if (row.check == ProbeCheck::kFoundByName || row.check == ProbeCheck::kBraseroVersion) {
      const std::string n = std::to_string(counter_++);
      const Outcome found =
          tooltest::RunBash("PATH=" + Quote(Path(program).parent_path().string()) + " command -v " + name,
                            Path("out" + n), Path("err" + n));
      EXPECT_EQ(found.status, 0) << found.err;
      EXPECT_EQ(found.out, Path(program).string() + "\n");
      if (row.check == ProbeCheck::kFoundByName) return;
      // Brasero's brasero_plugin_test_app: not a symbolic link, a regular file, then the version.
      EXPECT_FALSE(fs::is_symlink(Path(program)));
      EXPECT_TRUE(fs::is_regular_file(Path(program)));
    }
    const Outcome probe = Run(program, row.probe);
    ASSERT_EQ(probe.status, 0) << probe.err;
    std::smatch match;
    if (row.check == ProbeCheck::kK3bVersion) {
      // K3b's MkisofsProgram::scan: the version after the program's name, then -help for the features
      // it needs for a DVD-Video project.
      ASSERT_TRUE(std::regex_search(probe.out, match, std::regex(R"((mkisofs|genisoimage)\s+(\d+\.\d+(\.\d+)?))")))
          << probe.out;
      EXPECT_EQ(match[1], name);
      const Outcome features = Run(program, "-help");
      ASSERT_EQ(features.status, 0) << features.err;
      for (const char* feature : {"-udf", "-dvd-video"}) {
        EXPECT_NE(features.out.find(feature), std::string::npos) << feature << " not in: " << features.out;
      }
    } else if (row.check == ProbeCheck::kBraseroVersion) {
      int major = 0, minor = 0, micro = 0;
      if (name == "mkisofs") {
        ASSERT_EQ(std::sscanf(probe.out.c_str(), "mkisofs %d.%d", &major, &minor), 2) << probe.out;
        EXPECT_GE(major, 2) << probe.out;
      } else {
        ASSERT_EQ(std::sscanf(probe.out.c_str(), "genisoimage %d.%d.%d", &major, &minor, &micro), 3) << probe.out;
        EXPECT_GE(major * 10000 + minor * 100 + micro, 10100) << probe.out;
      }
    }
  }

  testsupport::TempDir temp_;
  fs::path sample_;
  std::vector<std::string> files_;  // the names in the sample's VIDEO_TS
  int counter_ = 0;
};

// Every program's probe is accepted, its -print-size is its image's size, and
// the image verifies and holds the folder's files for libdvdread.
TEST_F(FrontEndsTest, EachProgramsProbeAndLinesMakeTheFoldersImage) {
  if (sample_.empty()) return;
  const std::string dvd = Q("dvd");
  // K3b: k3bvideodvdimager.cpp and k3bisoimager.cpp (addMkisofsParameters); the size run adds
  // "-print-size -quiet", the image goes to standard output.
  Write("k3b.list", "AUDIO_TS=" + Path("empty").string() + "\n");
  Write("k3b.sort", Path("links").string() + "/VIDEO_TS/VIDEO_TS.IFO 100\n");
  const std::string k3b =
      "-gui -graft-points %s -volid K3B_DVD -volset '' -appid 'K3B THE CD KREATOR' -publisher '' "
      "-preparer '' -sysid LINUX -volset-size 1 -volset-seqno 1 -sort " +
      Q("k3b.sort") + " -udf -iso-level 1 -path-list " + Q("k3b.list") + " -dvd-video -f " + Q("links");
  // Brasero: plugins/cdrtools/burn-mkisofs.c and plugins/cdrkit/burn-genisoimage.c; the size run
  // adds "-quiet -print-size", the probe is --version.
  Write("brasero.list", "VIDEO_TS=" + Path("links").string() + "/VIDEO_TS\nAUDIO_TS=" + Path("empty").string() + "\n");
  Write("brasero.exclude", "*.tmp\n");
  const std::string brasero = "-input-charset utf8 -r -udf -dvd-video -graft-points -path-list " + Q("brasero.list") +
                              " -exclude-list " + Q("brasero.exclude") +
                              " -V BRASERO_DVD -A Brasero-3.12 -sysid LINUX %s -f " + Q("empty");
  const auto with = [](std::string line, const std::string& what) { return line.replace(line.find("%s"), 2, what); };
  const std::vector<Row> rows = {
      // DeVeDe: devede/mkisofs.py (devedeng/mkisofs.py runs genisoimage): check_is_installed runs
      // "mkisofs --help" and wants exit 0; create_iso's line. DeVeDe runs no size pass: -print-size
      // takes the place of -o.
      {"DeVeDe", "--help", ProbeCheck::kExitStatus, "-dvd-video -V DVDVIDEO -v -udf -print-size " + dvd,
       "-dvd-video -V DVDVIDEO -v -udf -o OUT " + dvd, "DVDVIDEO"},
      {"K3b", "-version", ProbeCheck::kK3bVersion, with(k3b, "-print-size -quiet"), with(k3b, "") + " > OUT",
       "K3B_DVD"},
      {"Brasero", "--version", ProbeCheck::kBraseroVersion, with(brasero, "-quiet -print-size"),
       with(brasero, "-o OUT"), "BRASERO_DVD", true},
      // growisofs: growisofs.c (7.1) answers -version by running "mkisofs -version", and passes the
      // options it does not take itself on to the program with the image on standard output. These are
      // what DVDStyler's burn line (src/Config.h, DEF_BURN_CMD: growisofs -V "$VOL_ID" -dvd-compat
      // -Z $DEV -dvd-video "$DIR") leaves after growisofs took -dvd-compat and -Z. growisofs runs no
      // size pass: the size run is the same options with -print-size.
      {"growisofs", "-version", ProbeCheck::kExitStatus, "-print-size -V 'MY DVD' -dvd-video " + dvd,
       "-V 'MY DVD' -dvd-video " + dvd + " > OUT", "MY DVD"},
      // DVDStyler: src/Config.h, DEF_ISO_SIZE_CMD and DEF_ISO_CMD.
      {"DVDStyler", "", ProbeCheck::kFoundByName, "-quiet -print-size " + dvd, "-V 'MY DVD' -o OUT -dvd-video " + dvd,
       "MY DVD"},
      // tovid: src/makedvd, ISO_CMD. No size pass: -print-size takes the place of -o.
      {"tovid", "", ProbeCheck::kFoundByName, "-dvd-video -V \"MY_DVD\" -print-size " + dvd,
       "-dvd-video -V \"MY_DVD\" -o OUT " + dvd, "MY_DVD"},
      // dvd-slideshow: dvd-menu, the -iso step. No size pass: -print-size takes the place of -o.
      {"dvd-slideshow", "", ProbeCheck::kFoundByName, "-dvd-video -udf -print-size " + dvd,
       "-dvd-video -udf -o OUT " + dvd, ""},
      // Bombono DVD: resources/scons_authoring/SConstruct, GenIsoAction (genisoimage, mkisofs on
      // Windows), the image on standard output. No size pass: the same line with -print-size.
      {"Bombono", "", ProbeCheck::kFoundByName, " -V \"My DVD\" -dvd-video -print-size " + dvd,
       " -V \"My DVD\" -dvd-video " + dvd + " > OUT", "My DVD"},
      // Kdenlive: src/dvdwizard/dvdwizard.cpp, the genisoimage arguments. No size pass: -print-size
      // takes the place of -o.
      {"Kdenlive", "", ProbeCheck::kFoundByName, "-dvd-video -v -print-size " + dvd, "-dvd-video -v -o OUT " + dvd, ""},
  };
  // One row through one name; its first failure ends it, not the table.
  const auto check = [&](const Row& row, const std::string& name) {
    const std::string program = row.copies ? "copies/" + name : name;
    CheckProbe(row, program, name);
    const Outcome size = Run(program, row.sizeArgs);
    ASSERT_EQ(size.status, 0) << size.err;
    ASSERT_TRUE(std::regex_match(size.out, std::regex("[0-9]+\n"))) << size.out;
    const fs::path iso = Path("image" + std::to_string(counter_) + ".iso");
    std::string imageArgs = row.imageArgs;
    imageArgs.replace(imageArgs.find("OUT"), 3, Quote(iso.string()));
    const Outcome image = Run(program, imageArgs);
    ASSERT_EQ(image.status, 0) << image.err;
    tooltest::ExpectFrontEndImage(iso, size.out, sample_ / "VIDEO_TS", files_, temp_.path(), row.label);
    fs::remove(iso);
  };
  for (const Row& row : rows) {
    for (const std::string name : {"mkisofs", "genisoimage"}) {
      SCOPED_TRACE(std::string(row.program) + " through " + (row.copies ? "a copy named " : "a link named ") + name);
      check(row, name);
    }
  }
}

}  // namespace
