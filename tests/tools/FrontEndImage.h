// What an image a front-end had the tool write must be, for the suites that
// run the front-ends' command lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/DvdreadCheck.h"
#include "support/ImageCheck.h"
#include "tools/ToolShell.h"

namespace tooltest {

// The image at `iso`: `printedSize` (what its -print-size run printed) is its
// length in sectors, it has no structural fault, UDF holds every one of
// `files` of the folder `videoTs` byte for byte and none of `absent` (tree
// paths), its UDF label is `udfLabel` unless that is empty, `videodvd verify`
// finds no error, and libdvdread reads every title. `scratch` takes verify's
// output.
inline void ExpectFrontEndImage(const std::filesystem::path& iso, const std::string& printedSize,
                                const std::filesystem::path& videoTs, const std::vector<std::string>& files,
                                const std::filesystem::path& scratch, const std::string& udfLabel = "",
                                const std::vector<std::string>& absent = {}) {
  const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(iso);
  EXPECT_EQ(printedSize, std::to_string(bytes.size() / 2048) + "\n");
  const testsupport::ParsedImage parsed = testsupport::ParseImage(bytes);
  for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
  if (!udfLabel.empty()) {
    EXPECT_EQ(parsed.udfLabel, udfLabel);
  }
  for (const std::string& path : absent) EXPECT_EQ(parsed.udf.count(path), 0u) << path << " is left out";
  for (const std::string& file : files) {
    const auto found = parsed.udf.find("/VIDEO_TS/" + file);
    ASSERT_NE(found, parsed.udf.end()) << file;
    const std::vector<std::uint8_t> want = testsupport::ReadWholeFile(videoTs / file);
    ASSERT_EQ(found->second.size, want.size()) << file;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + found->second.sector * 2048)) << file;
  }
  const Outcome verify = RunBash(ToolCommand() + " verify " + Quote(iso.string()), scratch / "verify.out",
                                 scratch / "verify.err");
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
#if VIDEODVD_HAVE_DVDREAD
  testsupport::CheckWithLibdvdread(iso, videoTs);
#endif
}

}  // namespace tooltest
