// Verifying hostile images of a real disc (fuzz/HostileImages.h) costs reads in
// proportion to the image, whatever its files claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/HostileImages.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::Ref;
using quarn::burner::IImageVerify;

class HostileImageTest : public testsupport::SampleFolderTest {};

// VTS_01_0.IFO and its backup cut into one-byte extents in front of a VOBU
// address map of 100,000 entries, in images of 3.7 to 3.8 MB. The streams pay
// a sector for each one-byte extent: 4,000 of them fit the image's budget for
// its files' data and every check runs; with 6,000 the budget is spent while
// the layout compares the two copies, so verify's own comparison cannot read
// them; with 16,384 the layout cannot read the information files at all. In
// each case verify reads less than the image's length (reading each extent a
// sector at a time, it read 19 to 70 MB).
TEST_F(HostileImageTest, OneByteExtentsInFrontOfAHugeMapCostReadsInProportionToTheImage) {
  const fs::path folder = Sample("pal-nomenu");
  if (folder.empty()) return;
  const std::vector<hostile::DvdFile> files = hostile::ReadVideoTs(folder.u8string());
  struct Case {
    std::uint32_t oneByteExtents;
    const char* stop;  // the finding that tells where the budget stopped verify, "" when it did not
  };
  for (const Case& c : {Case{4000, ""}, Case{6000, "read"}, Case{16384, "information-files"}}) {
    SCOPED_TRACE(c.oneByteExtents);
    hostile::FragmentedIfoOptions options;
    options.oneByteExtents = c.oneByteExtents;
    options.vobuEntries = 100000;
    const hostile::Bytes bytes = hostile::FragmentedIfoImage(files, options);
    testsupport::TempDir dir;
    const fs::path image = dir.path() / "fragmented.iso";
    testsupport::WriteWholeFile(image, bytes);

    Ref<IImageVerify> verify = Ref<IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
    ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr)) << verify->GetFailureText();
    std::vector<std::string> checks;
    for (std::uint32_t i = 0; i < verify->GetFindingCount(); ++i) {
      quarn::burner::ImageVerifyFinding f{};
      ASSERT_TRUE(verify->GetFinding(i, &f));
      checks.emplace_back(f.check);
    }
    const bool spent = !std::string(c.stop).empty();
    EXPECT_EQ(std::find(checks.begin(), checks.end(), "data-budget") != checks.end(), spent);
    if (spent) {
      EXPECT_EQ(checks.back(), "data-budget");
      EXPECT_NE(std::find(checks.begin(), checks.end(), c.stop), checks.end());
    }
    EXPECT_LT(verify->GetBytesRead(), bytes.size());
  }
}

}  // namespace
