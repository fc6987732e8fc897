// The public header of image verification compiles alone: nothing is included
// before it in this file.
#include <gtest/gtest.h>

#include <type_traits>

#include "quarn/burner/ImageVerify.h"

namespace {

TEST(ImageVerifyHeader, CompilesAloneAndItsRecordsArePlainData) {
  EXPECT_TRUE(std::is_trivially_copyable_v<quarn::burner::ImageVerifyFinding>);
  EXPECT_TRUE(std::is_trivially_copyable_v<quarn::burner::ImageVerifyFile>);
  EXPECT_TRUE(std::is_abstract_v<quarn::burner::IImageVerify>);
  EXPECT_TRUE((std::is_base_of_v<quarn::ReferenceCounted, quarn::burner::IImageVerify>));
}

}  // namespace
