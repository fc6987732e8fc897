// verify where the system cannot read: the tool runs with a preloaded library
// (support/shim/FailReads.cpp) that makes the reads of one file of the test's
// own folder fail with EIO at chosen bytes, as a damaged disc or a failing
// drive does. Each unreadable sector or file is told as that, with the
// system's words, no check claims a fault of what it could not read, and the
// exit status is 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ImageCheck.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSector = 2048;

class ReadErrorToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VIDEODVD_FAIL_READS_LIBRARY
    GTEST_SKIP() << "reads are made to fail through LD_PRELOAD, which this system's build does not offer";
#else
    std::string why;
    const fs::path sample = testsupport::SampleFolder("pal-menu", &why);
    if (sample.empty()) GTEST_SKIP() << "ffmpeg and dvdauthor are needed to make the sample folders: " << why;
    folder_ = dir_ / "pal-menu";
    testsupport::CopySample(sample, folder_);
    image_ = dir_ / "disc.iso";
    const tooltest::Outcome written =
        Run("SOURCE_DATE_EPOCH=1700000000 " + tooltest::ToolCommand() + " image " + tooltest::Quote(folder_.string()) +
            " -o " + tooltest::Quote(image_.string()));
    ASSERT_EQ(written.status, 0) << written.err;
    parsed_ = testsupport::ParseImage(testsupport::ReadWholeFile(image_));
    ASSERT_TRUE(parsed_.errors.empty());
#endif
  }

  tooltest::Outcome Run(const std::string& script) { return tooltest::RunBash(script, dir_ / "out", dir_ / "err"); }

  // videodvd verify `arguments` with the reads of `file` failing at the bytes
  // `ranges` ("FIRST-END,..."), with EIO or, `as` "eof", as its end.
  tooltest::Outcome VerifyFailing(const fs::path& file, const std::string& ranges, const std::string& arguments,
                                  const std::string& as = "eio") {
    std::string script;
#ifdef VIDEODVD_FAIL_READS_LIBRARY
    // A sanitizer's run-time wants to be loaded first; the shim goes ahead of it.
    script = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" VIDEODVD_FAIL_READS_FILE=" +
             tooltest::Quote(file.string()) + " VIDEODVD_FAIL_READS_RANGES=" + tooltest::Quote(ranges) +
             " VIDEODVD_FAIL_READS_AS=" + as + " LD_PRELOAD=" + tooltest::Quote(VIDEODVD_FAIL_READS_LIBRARY) + " ";
#endif
    return Run(script + tooltest::ToolCommand() + " verify " + arguments);
  }

  // The bytes of image sectors `first` to `last`, both included, as a range.
  static std::string Sectors(std::int64_t first, std::int64_t last) {
    return std::to_string(first * kSector) + "-" + std::to_string((last + 1) * kSector);
  }

  std::int64_t Start(const std::string& name) const {
    return static_cast<std::int64_t>(parsed_.udf.at("/VIDEO_TS/" + name).sector);
  }

  testsupport::TempDir dir_;
  fs::path folder_;
  fs::path image_;
  testsupport::ParsedImage parsed_;
};

TEST_F(ReadErrorToolTest, WhatCannotBeReadIsToldAsThatAndTheStatusIs2) {
  const std::int64_t n = static_cast<std::int64_t>(parsed_.totalSectors);
  const std::int64_t vob = Start("VTS_01_1.VOB");
  const std::string image = tooltest::Quote(image_.string());
  const std::string against = image + " --against " + tooltest::Quote(folder_.string());
  const std::string eio = "Input/output error";
  const auto titleBytes = fs::file_size(folder_ / "VIDEO_TS" / "VTS_01_1.VOB");

  struct Case {
    const char* what;
    fs::path file;       // whose reads fail
    std::string ranges;  // at these bytes
    std::string as;      // with EIO, or as the file's end
    std::string arguments;
    std::string told;        // the line of the report (or of stderr) that tells it
    const char* notClaimed;  // what the failed read was told as before
  };
  const Case cases[] = {
      {"a VOBU's first sector", image_, Sectors(vob, vob), "eio", image,
       "error: /VIDEO_TS/VTS_01_1.VOB cannot be read from the image at sector " + std::to_string(vob) + ": " + eio +
           " [read-error]\n",
       "[navigation-pack]"},
      {"the UDF anchor at the image's end", image_, Sectors(n - 1, n - 1), "eio", image,
       "error: The image cannot be read at sector " + std::to_string(n - 1) + ": " + eio + " [read-error]\n",
       "[udf-anchor-missing]"},
      {"both places of a closing anchor", image_, Sectors(n - 257, n - 257) + "," + Sectors(n - 1, n - 1), "eio", image,
       "error: The image cannot be read at sector " + std::to_string(n - 257) + ": " + eio + " [read-error]\n",
       "[udf-anchor-missing]"},
      {"the title video in the folder, during --against", folder_ / "VIDEO_TS" / "VTS_01_1.VOB", "300000-400000", "eio",
       against,
       "error: /VIDEO_TS/VTS_01_1.VOB cannot be read from " + folder_.string() + " at byte 300000: " + eio +
           " [against-read-error]\n",
       "[against]"},
      {"the title video in the folder ending early, during --against", folder_ / "VIDEO_TS" / "VTS_01_1.VOB",
       "300000-400000", "eof", against,
       "error: /VIDEO_TS/VTS_01_1.VOB cannot be read from " + folder_.string() +
           " at byte 300000: the reading ends there, though the file is " + std::to_string(titleBytes) +
           " bytes long [against-read-error]\n",
       "[against]"},
      {"the title video in the image, during --against", image_, Sectors(vob + 100, vob + 100), "eio", against,
       "error: /VIDEO_TS/VTS_01_1.VOB cannot be read from the image at sector " + std::to_string(vob + 100) + ": " +
           eio + " [read-error]\n",
       "[against]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tooltest::Outcome run = VerifyFailing(c.file, c.ranges, c.arguments, c.as);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.out.find(c.told), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.notClaimed), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the image could not be verified in full: "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("videodvd: cannot verify all of '" + image_.string() + "': "), std::string::npos) << run.err;
  }

  // JSON: the finding like any other, and the same status.
  const tooltest::Outcome json = VerifyFailing(image_, Sectors(vob, vob), image + " --json");
  EXPECT_EQ(json.status, 2) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["ok"], false);
  EXPECT_EQ(report["exit"], 2);
  ASSERT_EQ(report["findings"].size(), 1u) << json.out;
  EXPECT_EQ(report["findings"][0]["check"], "read-error");
  EXPECT_EQ(report["findings"][0]["severity"], "error");
  EXPECT_EQ(report["findings"][0]["file"], "/VIDEO_TS/VTS_01_1.VOB");
  EXPECT_EQ(report["findings"][0]["actual"], vob);

  // The same image read without failures is good: the findings above came from the failed reads.
  const tooltest::Outcome clean = Run(tooltest::ToolCommand() + " verify " + against);
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
}

// The metadata unreadable: the image cannot be read at all (status 2, as
// before), and the tool says so with the system's words, not that it holds
// no file system. The UDF side's file set and folders alone unreadable: the
// ISO 9660 and Joliet sides still give the files, the UDF side is not told
// as lacking them, and the status is 2 too.
TEST_F(ReadErrorToolTest, UnreadableMetadataEndsTheRunWithStatus2) {
  const std::string image = tooltest::Quote(image_.string());
  tooltest::Outcome run = VerifyFailing(image_, Sectors(16, parsed_.lastMetadataSector), image);
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("videodvd: cannot read '" + image_.string() + "': Cannot read the image \"" + image_.string() +
                         "\" at sector 16: Input/output error\n"),
            std::string::npos)
      << run.err;

  run = VerifyFailing(image_, Sectors(parsed_.partitionStart, parsed_.firstDataSector - 1), image);
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_NE(run.out.find("ISO 9660, Joliet, "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("error: The image cannot be read at sector " + std::to_string(parsed_.partitionStart) +
                         ": Input/output error [read-error]\n"),
            std::string::npos)
      << run.out;
  for (const char* claim : {"[udf-file-set-missing]", "[side-file-missing]", "[information-files]"})
    EXPECT_EQ(run.out.find(claim), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("videodvd: cannot verify all of '" + image_.string() + "': "), std::string::npos) << run.err;
}

}  // namespace
