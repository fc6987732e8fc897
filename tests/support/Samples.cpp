#include "support/Samples.h"

#include <cstdlib>
#include <fstream>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// A folder that scripts/make-sample-dvd.sh completed: its stamp, beside it, names the variant.
bool Complete(const fs::path& folder, const std::string& variant) {
  std::ifstream stamp(folder.string() + ".stamp");
  std::string made;
  std::getline(stamp, made);
  return made == variant && fs::exists(folder / "VIDEO_TS" / "VIDEO_TS.IFO");
}

}  // namespace

fs::path SampleFolder(const std::string& variant, std::string* why) {
  const fs::path folder = fs::path(VIDEODVD_BINARY_DIR) / "samples" / variant;
  // Folders made beforehand are used as they are: a Windows test run has no
  // POSIX shell to make them, so its script makes them before the tests start.
  if (Complete(folder, variant)) return folder;
  if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v dvdauthor >/dev/null 2>&1") != 0) {
    *why = "ffmpeg or dvdauthor is not installed (apt-get install ffmpeg dvdauthor)";
    return {};
  }
  const std::string command = "bash \"" + std::string(VIDEODVD_SOURCE_DIR) +
                              "/scripts/make-sample-dvd.sh\" --reuse \"" + folder.string() + "\" " + variant;
  if (std::system(command.c_str()) != 0) {
    *why = "scripts/make-sample-dvd.sh " + variant + " failed (its output is above)";
    return {};
  }
  return folder;
}

void SampleFolderTest::SetUp() {
  if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v dvdauthor >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "real DVD-Video samples skipped: ffmpeg or dvdauthor is not installed";
  }
}

fs::path SampleFolderTest::Sample(const std::string& variant) {
  std::string why;
  const fs::path folder = SampleFolder(variant, &why);
  if (folder.empty()) ADD_FAILURE() << "no sample: " << why;
  return folder;
}

}  // namespace testsupport
