// The tool where scripts and other programs drive it: `size` before writing,
// `image -o -` into a pipe, and progress lines a program reads. Run as a user
// runs them, through bash, on real DVD-Video folders made by ffmpeg and
// dvdauthor; images are read back with the independent reader of tests/support.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tooltest::Outcome;
using tooltest::Quote;
using tooltest::ReadAll;

constexpr std::uint64_t kSector = 2048;
constexpr const char* kEpoch = "SOURCE_DATE_EPOCH=1700000000 ";

class PipelineTest : public testsupport::SampleFolderTest {
 protected:
  // Runs `script` with bash; its stdout and stderr apart.
  Outcome Bash(const std::string& script) {
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash(script, temp_ / ("out" + n), temp_ / ("err" + n));
  }
  fs::path Path(const std::string& name) const { return temp_ / name; }

  testsupport::TempDir temp_;
  int counter_ = 0;
};

TEST_F(PipelineTest, SizeIsTheSizeOfTheImageWrittenOnEverySample) {
  for (const char* variant : {"pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu"}) {
    SCOPED_TRACE(variant);
    const std::string folder = Quote(Sample(variant).string());
    const fs::path iso = Path(std::string(variant) + ".iso");
    const Outcome image = Bash(tooltest::ToolCommand() + " image " + folder + " -o " + Quote(iso.string()));
    ASSERT_EQ(image.status, 0) << image.err;
    const std::uint64_t bytes = fs::file_size(iso);
    ASSERT_EQ(bytes % kSector, 0u);

    const Outcome sectors = Bash(tooltest::ToolCommand() + " size " + folder);
    EXPECT_EQ(sectors.status, 0) << sectors.err;
    EXPECT_EQ(sectors.out, std::to_string(bytes / kSector) + "\n");
    const Outcome inBytes = Bash(tooltest::ToolCommand() + " size " + folder + " --bytes");
    EXPECT_EQ(inBytes.out, std::to_string(bytes) + "\n");
    const Outcome asJson = Bash(tooltest::ToolCommand() + " size " + folder + " --json");
    EXPECT_EQ(asJson.out,
              "{\"sectors\": " + std::to_string(bytes / kSector) + ", \"bytes\": " + std::to_string(bytes) + "}\n");

    // growisofs sizes the track from the ISO 9660 volume space size alone.
    const testsupport::ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(iso));
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.isoVolumeSectors, bytes / kSector);
    fs::remove(iso);
  }
}

// size refuses what image refuses, with the same status and sentence, and
// prints nothing on stdout then.
TEST_F(PipelineTest, SizeDecidesAsImageDoes) {
  const fs::path folder = Path("partial");
  fs::copy(Sample("pal-menu"), folder, fs::copy_options::recursive);
  std::ofstream(folder / "VIDEO_TS" / "VTS_01_0.VOB", std::ios::app | std::ios::binary) << "abc";
  struct Case {
    std::string flags;
    int status;
    const char* message;  // in stderr of both; "" for none
  };
  const std::vector<Case> cases = {
      {"", 1, "no image written: files will not start where the information files name them"},
      {"--force", 0, "warning: "},
      {"--force --media dvd10", 2, "unknown medium 'dvd10'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const fs::path iso = Path("partial.iso");
    const Outcome image = Bash(tooltest::ToolCommand() + " image " + Quote(folder.string()) + " -o " +
                               Quote(iso.string()) + " " + c.flags);
    const Outcome size = Bash(tooltest::ToolCommand() + " size " + Quote(folder.string()) + " --bytes " + c.flags);
    EXPECT_EQ(image.status, c.status) << image.err;
    EXPECT_EQ(size.status, c.status) << size.err;
    EXPECT_NE(size.err.find(c.message), std::string::npos) << size.err;
    EXPECT_NE(image.err.find(c.message), std::string::npos) << image.err;
    if (c.status == 0) {
      EXPECT_EQ(size.out, std::to_string(fs::file_size(iso)) + "\n");
    } else {
      EXPECT_EQ(size.out, "");
      EXPECT_FALSE(fs::exists(iso));
    }
    fs::remove(iso);
  }
}

TEST_F(PipelineTest, AnImageToStandardOutputIsTheImageWrittenToAFile) {
  const std::string folder = Quote(Sample("ntsc-menu").string());
  const fs::path iso = Path("file.iso");
  const Outcome file =
      Bash(std::string(kEpoch) + tooltest::ToolCommand() + " image " + folder + " -o " + Quote(iso.string()));
  ASSERT_EQ(file.status, 0) << file.err;
  const Outcome fileSum = Bash("sha256sum < " + Quote(iso.string()));
  // Through a pipe, so that the tool cannot seek in what it writes.
  const Outcome piped = Bash("set -o pipefail; " + std::string(kEpoch) + tooltest::ToolCommand() + " image " + folder +
                             " -o - | sha256sum");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, fileSum.out);
  EXPECT_NE(piped.err.find("videodvd: wrote standard output ("), std::string::npos) << piped.err;
  EXPECT_EQ(piped.out.size(), 64u + 4u) << piped.out;
}

TEST_F(PipelineTest, AReaderThatClosesThePipeEarlyFailsTheImage) {
  const std::string folder = Quote(Sample("pal-menu").string());
  const std::uint64_t total = std::stoull(Bash(tooltest::ToolCommand() + " size --bytes " + folder).out);
  // head takes a part of the first sectors, or a megabyte, and goes away; the
  // tool must not call that success, and counts what reached the pipe.
  for (const std::uint64_t taken : {std::uint64_t{70000}, std::uint64_t{1} << 20}) {
    SCOPED_TRACE(taken);
    const Outcome run = Bash(tooltest::ToolCommand() + " image " + folder + " -o - | head -c " + std::to_string(taken) +
                             " >/dev/null; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("the image is incomplete"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("videodvd: wrote"), std::string::npos) << run.err;
    const std::string said = "Writing \"standard output\" stopped after ";
    const std::size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    std::string digits;
    for (std::size_t i = at + said.size(); i < run.err.size() && run.err[i] != ' '; ++i) {
      if (run.err[i] != ',') digits += run.err[i];
    }
    const std::uint64_t written = std::stoull(digits);
    EXPECT_GE(written, taken) << run.err;
    EXPECT_LT(written, total) << run.err;
  }
}

// The pipe holds the tool back to a few MiB ahead of its reader, so a file cut
// short once 8 MiB have been read is cut while the tool copies it: the run
// must fail naming the file, although the reader takes everything after.
TEST_F(PipelineTest, ASourceThatChangesWhileItGoesToAPipeFailsTheImage) {
  const fs::path folder = Path("changing");
  fs::copy(Sample("pal-nomenu"), folder, fs::copy_options::recursive);
  fs::create_directory(folder / "EXTRA");
  const fs::path big = folder / "EXTRA" / "BIG.BIN";
  std::ofstream(big, std::ios::binary).close();
  fs::resize_file(big, std::uint64_t{1} << 30);  // sparse: quick to make, quick to read
  const Outcome run =
      Bash(tooltest::ToolCommand() + " image " + Quote(folder.string()) + " -o - | { head -c 8388608 >/dev/null; " +
           "truncate -s 100M " + Quote(big.string()) + "; cat >/dev/null; }; exit ${PIPESTATUS[0]}");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("became shorter"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("BIG.BIN"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("what went to standard output is not a whole image"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("videodvd: wrote"), std::string::npos) << run.err;
}

TEST_F(PipelineTest, AnImageIsNotPouredOntoATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
  const std::string folder = Quote(Sample("pal-nomenu").string());
  const Outcome run =
      Bash("script -qec " + Quote(tooltest::ToolCommand() + " image " + folder + " -o -") + " /dev/null");
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find("standard output is a terminal"), std::string::npos) << run.out;
}

TEST_F(PipelineTest, JsonProgressLinesParseNameFilesAndEndAtTheWhole) {
  const std::string folder = Quote(Sample("ntsc-menu").string());
  const fs::path iso = Path("progress.iso");
  const Outcome run =
      Bash(tooltest::ToolCommand() + " image " + folder + " -o " + Quote(iso.string()) + " --progress=json");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::uint64_t bytes = fs::file_size(iso);
  std::istringstream lines(run.err);
  std::string line;
  std::vector<json> reports;
  while (std::getline(lines, line)) {
    if (line.rfind("videodvd: ", 0) == 0) continue;
    const json report = json::parse(line);  // throws, and fails the test, on a line that is not JSON
    ASSERT_TRUE(report.is_object()) << line;
    ASSERT_EQ(report.size(), 5u) << line;  // done, total, file, rate, eta
    reports.push_back(report);
  }
  ASSERT_GE(reports.size(), 2u) << run.err;
  std::uint64_t previous = 0;
  for (const json& report : reports) {
    EXPECT_EQ(report.at("total").get<std::uint64_t>(), bytes);
    const std::uint64_t done = report.at("done").get<std::uint64_t>();
    EXPECT_GE(done, previous);
    previous = done;
    const std::string file = report.at("file").get<std::string>();
    if (!file.empty()) {
      EXPECT_EQ(file.rfind("/VIDEO_TS/", 0), 0u) << file;
    }
  }
  EXPECT_EQ(reports.back().at("done").get<std::uint64_t>(), bytes);
  // The last report names the file that ends the image's data, as the image itself records it.
  const testsupport::ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(iso));
  std::string lastFile;
  std::uint32_t lastSector = 0;
  for (const auto& [path, extent] : parsed.udf) {
    if (!extent.isFolder && extent.sector >= lastSector) {
      lastSector = extent.sector;
      lastFile = path;
    }
  }
  EXPECT_EQ(reports.back().at("file").get<std::string>(), lastFile);
}

// Each JSON progress line of image and verify carries, beside its own
// fields, the rate in bytes a second (0 until measured) and the seconds left
// (null until they can be estimated, 0 once the work is done); a run that
// ends in a moment has no estimate before its end, none that is absurd.
TEST_F(PipelineTest, JsonProgressLinesOfImageAndVerifyCarryTheRateAndTheTimeLeft) {
  const fs::path sample = Sample("pal-menu");
  const std::string folder = Quote(sample.string());
  const fs::path iso = Path("rate.iso");
  ASSERT_EQ(Bash(tooltest::ToolCommand() + " image " + folder + " -o " + Quote(iso.string())).status, 0);
  const std::string image = Quote(iso.string());
  const struct {
    const char* what;
    std::string script;
    std::vector<const char*> fields;  // besides rate and eta
  } cases[] = {
      {"image to a file",
       " image " + folder + " -o " + Quote(Path("file.iso").string()) + " --progress=json",
       {"done", "total", "file"}},
      {"image to a pipe", " image " + folder + " -o - --progress=json | wc -c", {"done", "total", "file"}},
      {"verify", " verify " + image + " --progress=json", {"phase", "done", "total", "item", "read"}},
      {"verify against the folder",
       " verify " + image + " --against " + folder + " --progress=json",
       {"phase", "done", "total", "item", "read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Bash(tooltest::ToolCommand() + c.script);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.err);
    std::string line;
    std::size_t reports = 0, finished = 0;
    while (std::getline(lines, line)) {
      if (line.rfind("videodvd: ", 0) == 0) continue;
      const json report = json::parse(line);
      ASSERT_TRUE(report.is_object()) << line;
      ++reports;
      EXPECT_EQ(report.size(), c.fields.size() + 2) << line;
      for (const char* field : c.fields) EXPECT_TRUE(report.contains(field)) << field << ": " << line;
      ASSERT_TRUE(report.contains("rate") && report.contains("eta")) << line;
      ASSERT_TRUE(report.at("rate").is_number_unsigned()) << line;
      const std::uint64_t done = report.at("done").get<std::uint64_t>();
      const std::uint64_t total = report.at("total").get<std::uint64_t>();
      const json& eta = report.at("eta");
      if (done >= total) {
        ++finished;
        EXPECT_EQ(eta, 0) << line;
      } else if (done == 0) {
        EXPECT_TRUE(eta.is_null()) << "an estimate before any work is done: " << line;
      } else if (!eta.is_null()) {
        ASSERT_TRUE(eta.is_number_unsigned()) << line;
        EXPECT_GT(report.at("rate").get<std::uint64_t>(), 0u) << "a time left without a rate: " << line;
        // image's time left is that of its bytes at the measured rate, rounded up to a second.
        if (report.contains("file")) {
          const double left = static_cast<double>(total - done) / report.at("rate").get<double>();
          EXPECT_LE(eta.get<double>(), left + 1) << line;
        }
      }
    }
    EXPECT_GE(reports, 2u) << run.err;
    EXPECT_GE(finished, 1u) << run.err;
  }
}

// The bar, forced into a file, shows the rate and the time left; at the end
// of image's run, its rate and nothing left.
TEST_F(PipelineTest, TheBarShowsTheRateAndTheTimeLeft) {
  const std::string folder = Quote(Sample("pal-menu").string());
  const fs::path iso = Path("bar.iso");
  const Outcome image =
      Bash(tooltest::ToolCommand() + " image " + folder + " -o " + Quote(iso.string()) + " --progress=bar");
  ASSERT_EQ(image.status, 0) << image.err;
  const std::size_t last = image.err.rfind('\r');
  ASSERT_NE(last, std::string::npos) << image.err;
  const std::string bar = image.err.substr(last + 1, image.err.find('\n', last) - last - 1);
  EXPECT_EQ(bar.rfind("[##############################] 100.0%  ", 0), 0u) << bar;
  EXPECT_NE(bar.find(" MB/s  0:00 left"), std::string::npos) << bar;
  EXPECT_EQ(bar.find("-- MB/s"), std::string::npos) << "no rate at the end: " << bar;

  const Outcome verify = Bash(tooltest::ToolCommand() + " verify " + Quote(iso.string()) + " --progress=bar");
  ASSERT_EQ(verify.status, 0) << verify.err;
  EXPECT_NE(verify.err.find("\r[##############################] 100.0%  VOBU addresses "), std::string::npos)
      << verify.err;
  EXPECT_NE(verify.err.find(" MB/s  0:00 left\n"), std::string::npos) << verify.err;
  // Without --progress and with stderr no terminal, verify shows none, as image does.
  const Outcome quiet = Bash(tooltest::ToolCommand() + " verify " + Quote(iso.string()));
  EXPECT_EQ(quiet.err.find('\r'), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("MB/s"), std::string::npos) << quiet.err;
}

}  // namespace
