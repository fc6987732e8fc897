// Real DVD-Video folders made by ffmpeg and dvdauthor (scripts/make-sample-dvd.sh),
// generated once into the build folder and shared by every suite that needs one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// The folder of `variant` ("pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu"),
// with VIDEO_TS inside, made on first use. Empty, with `why` set, when it cannot be
// made here (ffmpeg or dvdauthor missing, or the script failed).
std::filesystem::path SampleFolder(const std::string& variant, std::string* why);

// A suite on real folders: skipped where they cannot be made (ffmpeg or
// dvdauthor missing), and a failure where making one fails.
class SampleFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The folder of `variant`, or an empty path with the test failed.
  std::filesystem::path Sample(const std::string& variant);
};

}  // namespace testsupport
