#include "support/Samples.h"

#include <cstdlib>

namespace testsupport {

namespace fs = std::filesystem;

fs::path SampleFolder(const std::string& variant, std::string* why) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v dvdauthor >/dev/null 2>&1") != 0) {
    *why = "ffmpeg or dvdauthor is not installed (apt-get install ffmpeg dvdauthor)";
    return {};
  }
  const fs::path folder = fs::path(VIDEODVD_BINARY_DIR) / "samples" / variant;
  const std::string command = "bash \"" + std::string(VIDEODVD_SOURCE_DIR) + "/scripts/make-sample-dvd.sh\" --reuse \"" +
                              folder.string() + "\" " + variant;
  if (std::system(command.c_str()) != 0) {
    *why = "scripts/make-sample-dvd.sh " + variant + " failed (its output is above)";
    return {};
  }
  return folder;
}

}  // namespace testsupport
