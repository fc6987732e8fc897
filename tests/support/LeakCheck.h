// A test fixture that fails a test whose data-disc nodes or memory streams
// outlive it: every reference a build or a test took must have been given back,
// failed builds included.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "datadisc/tree/DataFile.h"
#include "support/Trees.h"

namespace testsupport {

class LeakCheckedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nodesBefore_ = quarn::datadisc::LiveNodeCount();
    streamsBefore_ = MemoryStream::LiveCount();
  }
  void TearDown() override {
    EXPECT_EQ(quarn::datadisc::LiveNodeCount(), nodesBefore_) << "data-disc nodes outlived the test";
    EXPECT_EQ(MemoryStream::LiveCount(), streamsBefore_) << "memory streams outlived the test";
  }

 private:
  std::int64_t nodesBefore_ = 0;
  int streamsBefore_ = 0;
};

}  // namespace testsupport
