// verify on images of real DVD-Video folders (made by ffmpeg and dvdauthor):
// written by the tool and by genisoimage, as they are and broken byte by byte,
// each fault reported by the finding it should give.
#include "tools/Verify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quarn/burner/Media.h"
#include "support/ImageCheck.h"
#include "support/PlayerCheck.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Be32;
using testsupport::TempDir;
using videodvd_tool::VerifyFinding;
using videodvd_tool::VerifyReport;

constexpr std::size_t kSector = 2048;

videodvd_tool::VerifyRequest Against(const fs::path& folder) {
  videodvd_tool::VerifyRequest request;
  request.against = folder.u8string();
  return request;
}

bool HaveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Findings(const VerifyReport& report) {
  std::string text;
  for (const VerifyFinding& f : report.findings)
    text += std::string(f.error ? "error " : "warning ") + f.check + ": " + f.text + "\n";
  return text;
}

const VerifyFinding* FindingOf(const VerifyReport& report, const std::string& check) {
  for (const VerifyFinding& f : report.findings)
    if (f.check == check) return &f;
  return nullptr;
}

const videodvd_tool::VerifyFile* FileOf(const VerifyReport& report, const std::string& path) {
  for (const videodvd_tool::VerifyFile& file : report.files)
    if (file.path == path) return &file;
  return nullptr;
}

class VerifyTest : public ::testing::Test {
 protected:
  // The sample `variant` copied, with filler gaps after VIDEO_TS.BUP
  // (`managerGap`) and before title set 1's title VOBs (`titleGap`); empty
  // (the test skipped) when samples cannot be made here.
  fs::path Folder(const std::string& variant, std::uint32_t managerGap = 0, std::uint32_t titleGap = 0) {
    std::string why;
    const fs::path sample = testsupport::SampleFolder(variant, &why);
    if (sample.empty()) return {};
    const fs::path copy = dir_ / (variant + "-" + std::to_string(managerGap) + "-" + std::to_string(titleGap));
    testsupport::CopySample(sample, copy);
    const fs::path videoTs = copy / "VIDEO_TS";
    if (managerGap > 0) testsupport::ShiftTitleSets(videoTs, 1, managerGap);
    if (titleGap > 0) {
      testsupport::ShiftTitleVobs(videoTs, 1, titleGap);
      testsupport::ShiftTitleSets(videoTs, 2, titleGap);
    }
    return copy;
  }

  // The tool's image of `folder`.
  fs::path OurImage(const fs::path& folder) {
    const fs::path image = dir_ / (folder.filename().string() + ".iso");
    const tooltest::Outcome run = Tool("SOURCE_DATE_EPOCH=1700000000 " + tooltest::ToolCommand() + " image " +
                                       tooltest::Quote(folder.string()) + " -o " + tooltest::Quote(image.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    return image;
  }

  // genisoimage's image of `folder`, as the authoring front-ends call it.
  fs::path GenisoimageImage(const fs::path& folder) {
    const fs::path image = dir_ / (folder.filename().string() + "-genisoimage.iso");
    const tooltest::Outcome run = Tool("genisoimage -quiet -dvd-video -udf -V SAMPLE -o " +
                                       tooltest::Quote(image.string()) + " " + tooltest::Quote(folder.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    return image;
  }

  tooltest::Outcome Tool(const std::string& script) { return tooltest::RunBash(script, dir_ / "out", dir_ / "err"); }

  TempDir dir_;
};

#define SKIP_WITHOUT_SAMPLES(folder) \
  if ((folder).empty()) GTEST_SKIP() << "ffmpeg and dvdauthor are needed to make the sample folders"

TEST_F(VerifyTest, OurImagesOfEverySampleAndGapVariantVerifyClean) {
  struct Case {
    const char* variant;
    std::uint32_t managerGap;
    std::uint32_t titleGap;
  };
  const Case cases[] = {{"pal-menu", 0, 0},    {"ntsc-menu", 0, 0}, {"pal-nomenu", 0, 0},
                        {"ntsc-nomenu", 0, 0}, {"pal-menu", 7, 21}, {"ntsc-nomenu", 16, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " gaps " + std::to_string(c.managerGap) + "/" + std::to_string(c.titleGap));
    const fs::path folder = Folder(c.variant, c.managerGap, c.titleGap);
    SKIP_WITHOUT_SAMPLES(folder);
    const fs::path image = OurImage(folder);

    const VerifyReport alone = videodvd_tool::VerifyImage(image.u8string());
    ASSERT_TRUE(alone.readable) << alone.failure;
    EXPECT_TRUE(alone.findings.empty()) << Findings(alone);
    EXPECT_EQ(alone.fileSystems, (std::vector<std::string>{"UDF", "ISO 9660", "Joliet"}));
    EXPECT_EQ(alone.imageSectors * kSector, fs::file_size(image));
    // Metadata, information files and one sector per VOBU: not the video.
    EXPECT_LT(alone.bytesRead, fs::file_size(image) / 2);
    const videodvd_tool::VerifyFile* vob = FileOf(alone, "/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_NE(vob, nullptr);
    EXPECT_EQ(vob->bytes, static_cast<std::int64_t>(fs::file_size(folder / "VIDEO_TS" / "VTS_01_1.VOB")));

    const VerifyReport against = videodvd_tool::VerifyImage(image.u8string(), Against(folder));
    EXPECT_TRUE(against.findings.empty()) << Findings(against);
    EXPECT_GE(against.bytesRead, fs::file_size(folder / "VIDEO_TS" / "VTS_01_1.VOB"));
    // A player gets through it from the first-play chain and through title 1.
    if (testsupport::HaveDvdnavPlayer()) {
      for (const testsupport::PlayRequest& request : {testsupport::PlayRequest{}, testsupport::PlayTitle(1)}) {
        const testsupport::PlayResult played = testsupport::PlayWithDvdnav(image, request);
        EXPECT_EQ(played.exitCode, 0) << "title " << request.title << ": " << played.output;
      }
    }
  }
}

TEST_F(VerifyTest, GenisoimageImagesVerifyWithoutErrorsWhereItPlacedTheFilesRight) {
  if (!HaveTool("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
  for (const char* variant : {"pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu"}) {
    SCOPED_TRACE(variant);
    const fs::path folder = Folder(variant);
    SKIP_WITHOUT_SAMPLES(folder);
    const VerifyReport report = videodvd_tool::VerifyImage(GenisoimageImage(folder).u8string(), Against(folder));
    ASSERT_TRUE(report.readable) << report.failure;
    EXPECT_EQ(report.errors(), 0u) << Findings(report);
  }
}

// xorriso's ISO 9660 and Joliet, without UDF: no player finds the files.
TEST_F(VerifyTest, AnImageWithoutUdfIsAnError) {
  if (!HaveTool("xorriso")) GTEST_SKIP() << "xorriso is not installed";
  const fs::path folder = Folder("pal-nomenu");
  SKIP_WITHOUT_SAMPLES(folder);
  const fs::path image = dir_ / "xorriso.iso";
  const tooltest::Outcome run = Tool("xorriso -as mkisofs -quiet -J -o " + tooltest::Quote(image.string()) + " " +
                                     tooltest::Quote(folder.string()));
  ASSERT_EQ(run.status, 0) << run.err;

  const VerifyReport report = videodvd_tool::VerifyImage(image.u8string());
  ASSERT_TRUE(report.readable) << report.failure;
  EXPECT_EQ(report.fileSystems, (std::vector<std::string>{"ISO 9660", "Joliet"}));
  const VerifyFinding* noUdf = FindingOf(report, "no-udf");
  ASSERT_NE(noUdf, nullptr) << Findings(report);
  EXPECT_TRUE(noUdf->error);
  EXPECT_EQ(noUdf->text, "the image has no UDF file system: DVD players find the files through UDF only");

  // A player cannot open it; the tool's image of the same folder plays.
  if (!testsupport::HaveDvdnavPlayer()) GTEST_SKIP() << "libdvdnav is not installed";
  const testsupport::PlayResult ours = testsupport::PlayWithDvdnav(OurImage(folder), testsupport::PlayTitle(1));
  EXPECT_EQ(ours.exitCode, 0) << ours.output;
  const testsupport::PlayResult played = testsupport::PlayWithDvdnav(image, testsupport::PlayTitle(1));
  EXPECT_NE(played.exitCode, 0) << played.output;
}

// A title set without a menu whose title VOBs start after a gap after its IFO:
// genisoimage puts VTS_01_1.VOB right after the IFO, where no player looks for
// it. The tool's image of the same folder has it where the IFO says.
TEST_F(VerifyTest, AMisplacedTitleFileIsReportedWithTheSectorFoundAndTheSectorNamed) {
  if (!HaveTool("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
  const fs::path folder = Folder("pal-nomenu", 0, 5);
  SKIP_WITHOUT_SAMPLES(folder);
  const std::vector<std::uint8_t> ifo = testsupport::ReadWholeFile(folder / "VIDEO_TS" / "VTS_01_0.IFO");
  const std::int64_t named = Be32(ifo, 0xC4);  // from the title set's first sector

  const VerifyReport report = videodvd_tool::VerifyImage(GenisoimageImage(folder).u8string());
  ASSERT_TRUE(report.readable) << report.failure;
  const VerifyFinding* placement = FindingOf(report, "placement");
  ASSERT_NE(placement, nullptr) << Findings(report);
  EXPECT_TRUE(placement->error);
  EXPECT_EQ(placement->file, "/VIDEO_TS/VTS_01_1.VOB");
  // The title set's start, from VIDEO_TS.IFO, is where the image has VTS_01_0.IFO.
  const videodvd_tool::VerifyFile* manager = FileOf(report, "/VIDEO_TS/VIDEO_TS.IFO");
  const videodvd_tool::VerifyFile* titleSet = FileOf(report, "/VIDEO_TS/VTS_01_0.IFO");
  const videodvd_tool::VerifyFile* title = FileOf(report, "/VIDEO_TS/VTS_01_1.VOB");
  ASSERT_TRUE(manager && titleSet && title);
  const std::int64_t base = titleSet->extents.at(0).sector - manager->extents.at(0).sector;
  EXPECT_EQ(placement->expected, base + named);
  EXPECT_EQ(placement->actual, title->extents.at(0).sector - manager->extents.at(0).sector);
  EXPECT_NE(placement->text.find("VTS_01_1.VOB starts at sector " + std::to_string(placement->actual) +
                                 ", VTS_01_0.IFO names " + std::to_string(base + named)),
            std::string::npos)
      << placement->text;

  const VerifyReport ours = videodvd_tool::VerifyImage(OurImage(folder).u8string());
  EXPECT_TRUE(ours.findings.empty()) << Findings(ours);
}

// --against: the image's files byte by byte against the folder, and files on one side only.
TEST_F(VerifyTest, AgainstAFolderEveryFileIsComparedByteByByte) {
  const fs::path folder = Folder("pal-nomenu");
  SKIP_WITHOUT_SAMPLES(folder);
  const fs::path image = OurImage(folder);
  std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(image);
  const testsupport::ParsedImage parsed = testsupport::ParseImage(bytes);
  bytes[std::size_t{parsed.udf.at("/VIDEO_TS/VTS_02_1.VOB").sector} * kSector + 5000] ^= 1;
  testsupport::WriteWholeFile(image, bytes);
  std::ofstream(folder / "VIDEO_TS" / "EXTRA.TXT") << "not on the disc";

  const VerifyReport report = videodvd_tool::VerifyImage(image.u8string(), Against(folder));
  std::vector<std::string> against;
  for (const VerifyFinding& f : report.findings) {
    if (f.check == "against") against.push_back(f.text);
  }
  EXPECT_EQ(against,
            (std::vector<std::string>{"/VIDEO_TS/VTS_02_1.VOB differs from the folder's copy from byte 5000",
                                      "/VIDEO_TS/EXTRA.TXT is in " + folder.u8string() + " but not in the image"}))
      << Findings(report);
}

// The command: its report, its JSON object and its exit statuses.
TEST_F(VerifyTest, TheCommandReportsAndExitsByWhatItFound) {
  const fs::path folder = Folder("ntsc-menu");
  SKIP_WITHOUT_SAMPLES(folder);
  const fs::path good = OurImage(folder);
  const std::string tool = tooltest::ToolCommand() + " verify ";

  tooltest::Outcome run = Tool(tool + tooltest::Quote(good.string()));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("good DVD-Video image: 0 errors, 0 warnings"), std::string::npos) << run.out;

  run = Tool(tool + tooltest::Quote(good.string()) + " --json");
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["image"], good.string());
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["filesystems"], nlohmann::json::array({"UDF", "ISO 9660", "Joliet"}));
  EXPECT_TRUE(json["findings"].empty());
  bool sawVob = false;
  for (const auto& file : json["files"]) {
    if (file["path"] == "/VIDEO_TS/VTS_01_1.VOB") {
      sawVob = true;
      EXPECT_EQ(file["extents"].size(), 1u);
      EXPECT_EQ(file["bytes"], fs::file_size(folder / "VIDEO_TS" / "VTS_01_1.VOB"));
    }
  }
  EXPECT_TRUE(sawVob);

  // Trailing data (as error-correction tools append) is a warning: an error with --strict only.
  const fs::path trailing = dir_ / "trailing.iso";
  fs::copy_file(good, trailing);
  std::ofstream(trailing, std::ios::binary | std::ios::app) << std::string(64 * kSector, '\x55');
  run = Tool(tool + tooltest::Quote(trailing.string()));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("warning: "), std::string::npos) << run.out;
  run = Tool(tool + "--strict " + tooltest::Quote(trailing.string()));
  EXPECT_EQ(run.status, 1) << run.out;

  // A broken backup copy: errors, status 1, and the JSON says which.
  std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(good);
  const testsupport::ParsedImage parsed = testsupport::ParseImage(bytes);
  bytes[std::size_t{parsed.udf.at("/VIDEO_TS/VIDEO_TS.BUP").sector} * kSector + 10] ^= 0xFF;
  const fs::path broken = dir_ / "broken.iso";
  testsupport::WriteWholeFile(broken, bytes);
  run = Tool(tool + tooltest::Quote(broken.string()) + " --json");
  EXPECT_EQ(run.status, 1);
  const nlohmann::json failed = nlohmann::json::parse(run.out);
  EXPECT_EQ(failed["ok"], false);
  ASSERT_FALSE(failed["findings"].empty());
  EXPECT_EQ(failed["findings"][0]["check"], "backup-differs");
  EXPECT_EQ(failed["findings"][0]["severity"], "error");
  EXPECT_EQ(failed["findings"][0]["file"], "/VIDEO_TS/VIDEO_TS.BUP");

  // What cannot be read at all: status 2.
  std::ofstream(dir_ / "noise.iso", std::ios::binary) << std::string(300 * kSector, '\x17');
  for (const fs::path& unreadable : {dir_ / "missing.iso", dir_ / "noise.iso"}) {
    run = Tool(tool + tooltest::Quote(unreadable.string()));
    EXPECT_EQ(run.status, 2) << unreadable;
    EXPECT_NE(run.err.find("videodvd: cannot read '" + unreadable.string() + "': "), std::string::npos) << run.err;
  }
  run = Tool(tool);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("verify needs an IMAGE"), std::string::npos) << run.err;
}

// What is no file an image can be read from is refused saying what it is,
// with status 2, as text and as JSON.
TEST_F(VerifyTest, WhatIsNoImageFileIsRefusedSayingWhatItIs) {
  const fs::path folder = dir_ / "folder.iso";
  fs::create_directory(folder);
  const fs::path fifo = dir_ / "fifo.iso";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path image;
    std::string said;
  } cases[] = {
      {folder, "Cannot open the image \"" + folder.string() + "\": it is a folder, not an image file"},
      {fifo, "Cannot read the image \"" + fifo.string() +
                 "\": it is a pipe or a socket, not a regular file or a block device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image.string());
    const std::string command =
        "timeout 20 " + tooltest::ToolCommand() + " verify " + tooltest::Quote(c.image.string());
    const tooltest::Outcome text = Tool(command);
    EXPECT_EQ(text.status, 2);
    // A folder is what check takes, and the sentence says so.
    const std::string hint = fs::is_directory(c.image) ? "; verify takes an image file (or a disc's device file), "
                                                         "and check a folder: videodvd check " +
                                                             c.image.string()
                                                       : "";
    EXPECT_EQ(text.err, "videodvd: cannot read '" + c.image.string() + "': " + c.said + hint + "\n");
    const tooltest::Outcome json = Tool(command + " --json");
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(nlohmann::json::parse(json.out)["error"], c.said);
  }
}

}  // namespace

namespace {

// A dual-layer image as the tool writes it: the break it chose is one verify
// allows, a sector beside it is refused with the reason, and every break it
// lists lies on a block within the medium's rules.
TEST_F(VerifyTest, ADualLayerImageGetsItsUsableBreaksAndAGivenBreakJudged) {
  const fs::path folder = Folder("pal-menu");
  SKIP_WITHOUT_SAMPLES(folder);
  const std::int64_t sectors = static_cast<std::int64_t>(fs::file_size(OurImage(folder)) / kSector);
  const std::int64_t layer0 = sectors * 3 / 4;
  const fs::path image = dir_ / "dual.iso";
  const tooltest::Outcome written =
      Tool("SOURCE_DATE_EPOCH=1700000000 " + tooltest::ToolCommand() + " image " + tooltest::Quote(folder.string()) +
           " -o " + tooltest::Quote(image.string()) + " --media dvd+r-dl --layer0-sectors " + std::to_string(layer0));
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string said = "videodvd: layer break at sector ";
  const std::size_t at = written.err.find(said);
  ASSERT_NE(at, std::string::npos) << written.err;
  const std::int64_t chosen = std::stoll(written.err.substr(at + said.size()));

  videodvd_tool::VerifyRequest request;
  request.dualLayer = true;
  request.layer0Capacity = layer0;
  request.layerBreak = chosen;
  const VerifyReport report = videodvd_tool::VerifyImage(image.u8string(), request);
  EXPECT_TRUE(report.findings.empty()) << Findings(report);
  ASSERT_TRUE(report.dualLayer);
  EXPECT_TRUE(report.layerBreak.givenUsable);
  ASSERT_FALSE(report.layerBreak.usable.empty());
  const std::int64_t total = report.imageSectors;
  bool listed = false;
  for (const auto& cell : report.layerBreak.usable) {
    SCOPED_TRACE(cell.breakSector);
    EXPECT_EQ(cell.breakSector % 16, 0);
    EXPECT_LE(total - cell.breakSector, cell.breakSector);
    EXPECT_LE(cell.breakSector, layer0);
    listed = listed || cell.breakSector == chosen;
  }
  EXPECT_TRUE(listed);

  struct Case {
    std::int64_t sector;
    const char* why;
  };
  const Case cases[] = {{chosen + 1, "it is not a multiple of 16"},
                        {total / 32 * 16 - 16, "layer 1 would hold"},
                        {(layer0 / 16 + 1) * 16, "layer 0 holds only"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sector);
    request.layerBreak = c.sector;
    const VerifyReport judged = videodvd_tool::VerifyImage(image.u8string(), request);
    EXPECT_FALSE(judged.layerBreak.givenUsable);
    const VerifyFinding* refusal = FindingOf(judged, "layer-break");
    ASSERT_NE(refusal, nullptr) << Findings(judged);
    EXPECT_TRUE(refusal->error);
    EXPECT_NE(refusal->text.find(c.why), std::string::npos) << refusal->text;
    EXPECT_NE(refusal->text.find("the nearest usable ones: "), std::string::npos) << refusal->text;
  }

  // The break cell's seamless flag cleared in the image's information file and
  // backup alike: they still agree, and the image is still a good one.
  const fs::path cleared = dir_ / "cleared.iso";
  const tooltest::Outcome nonSeamless =
      Tool(tooltest::ToolCommand() + " image " + tooltest::Quote(folder.string()) + " -o " +
           tooltest::Quote(cleared.string()) + " --media dvd+r-dl --layer0-sectors " + std::to_string(layer0) +
           " --non-seamless-break");
  ASSERT_EQ(nonSeamless.status, 0) << nonSeamless.err;
  request.layerBreak = chosen;
  const VerifyReport clearedReport = videodvd_tool::VerifyImage(cleared.u8string(), request);
  EXPECT_TRUE(clearedReport.findings.empty()) << Findings(clearedReport);
  EXPECT_TRUE(clearedReport.layerBreak.givenUsable);

  // The command line: the break judged, and the exit status that follows.
  const std::string verify = tooltest::ToolCommand() + " verify " + tooltest::Quote(image.string()) +
                             " --layer0-sectors " + std::to_string(layer0) + " --layer-break ";
  EXPECT_EQ(Tool(verify + std::to_string(chosen)).status, 0);
  const tooltest::Outcome refused = Tool(verify + std::to_string(chosen + 1) + " --json");
  EXPECT_EQ(refused.status, 1);
  const nlohmann::json json = nlohmann::json::parse(refused.out);
  EXPECT_EQ(json["layer_break"]["given"], chosen + 1);
  EXPECT_EQ(json["layer_break"]["given_usable"], false);
  EXPECT_FALSE(json["layer_break"]["candidates"].empty());
}

// What verify says of what players need: an image larger than the medium
// named is an error; the one seamless flag --non-seamless-break cleared is a
// warning that says so, any other difference from the folder an error; a
// folder given as the image points to check.
TEST_F(VerifyTest, VerifySaysWhatPlayersNeedOfTheMediumTheBreakAndTheArgument) {
  const fs::path folder = Folder("pal-menu");
  SKIP_WITHOUT_SAMPLES(folder);
  const fs::path plain = OurImage(folder);
  const std::int64_t sectors = static_cast<std::int64_t>(fs::file_size(plain) / kSector);
  // An image one sector longer than a DVD-5, its length sparse: the file
  // systems end where they did, which is a warning of its own.
  const fs::path big = dir_ / "big.iso";
  fs::copy_file(plain, big);
  fs::resize_file(big, (quarn::burner::kDvdPlusRSectors + 1) * kSector);
  const fs::path cleared = dir_ / "cleared.iso";
  const tooltest::Outcome written =
      Tool(tooltest::ToolCommand() + " image " + tooltest::Quote(folder.string()) + " -o " +
           tooltest::Quote(cleared.string()) + " --media dvd+r-dl --layer0-sectors " + std::to_string(sectors * 3 / 4) +
           " --non-seamless-break");
  ASSERT_EQ(written.status, 0) << written.err;
  // The folder's copy of the backup changed in another byte: that is a difference, whatever the flag.
  const fs::path changed = dir_ / "changed";
  testsupport::CopySample(folder, changed);
  {
    std::vector<std::uint8_t> backup = testsupport::ReadWholeFile(changed / "VIDEO_TS" / "VTS_02_0.BUP");
    ASSERT_GT(backup.size(), 300u);
    backup[300] ^= 0x01;
    testsupport::WriteWholeFile(changed / "VIDEO_TS" / "VTS_02_0.BUP", backup);
  }

  struct Case {
    const char* what;
    std::string arguments;
    int status;
    std::vector<std::string> errors;    // check names of the error findings, in the JSON's order
    std::vector<std::string> warnings;  // and of the warnings
    std::string said;                   // a part of the text report
  };
  const std::string q = tooltest::Quote(folder.string());
  const Case cases[] = {
      {"larger than the DVD-5 named",
       tooltest::Quote(big.string()) + " --media dvd5",
       1,
       {"medium-capacity"},
       {"trailing-data"},
       "will not fit a DVD-5 (4,700,372,992 bytes) [medium-capacity]"},
      {"larger than a DVD-5, no medium named",
       tooltest::Quote(big.string()),
       0,
       {},
       {"trailing-data"},
       "good DVD-Video image"},
      {"a small image on the DVD-5 named",
       tooltest::Quote(plain.string()) + " --media dvd5",
       0,
       {},
       {},
       "good DVD-Video image"},
      {"the break cell made non-seamless, against its folder",
       tooltest::Quote(cleared.string()) + " --against " + q,
       0,
       {},
       {"non-seamless-break", "non-seamless-break"},
       "differs from the folder's copy only in byte "},
      {"the same against a folder whose backup differs elsewhere",
       tooltest::Quote(cleared.string()) + " --against " + tooltest::Quote(changed.string()),
       1,
       {"against"},
       {"non-seamless-break"},
       "VTS_02_0.BUP differs from the folder's copy from byte 300"},
      {"an image as the tool wrote it, against its folder",
       tooltest::Quote(plain.string()) + " --against " + q,
       0,
       {},
       {},
       "good DVD-Video image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string command = tooltest::ToolCommand() + " verify " + c.arguments;
    const tooltest::Outcome text = Tool(command);
    EXPECT_EQ(text.status, c.status) << text.out << text.err;
    EXPECT_NE(text.out.find(c.said), std::string::npos) << text.out;
    if (c.status == 0) {
      EXPECT_EQ(text.out.find("will not play"), std::string::npos) << text.out;
    }
    const tooltest::Outcome json = Tool(command + " --json");
    EXPECT_EQ(json.status, c.status);
    std::vector<std::string> errors, warnings;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    for (const nlohmann::json& f : report["findings"]) {
      const std::string check = f["check"];
      (f["severity"] == "error" ? errors : warnings).push_back(check);
    }
    EXPECT_EQ(errors, c.errors) << json.out;
    EXPECT_EQ(warnings, c.warnings) << json.out;
  }
}

}  // namespace
