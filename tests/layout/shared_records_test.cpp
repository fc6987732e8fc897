// The exported copy assignments of the shared records.
#include <gtest/gtest.h>

#include "quarn/burner/Library.h"
#include "quarn/burner/SharedRecords.h"

namespace {

using namespace quarn::burner;

// Each block starts the target with values that differ from the source, so a member left out of
// the copy keeps its old value and fails its check. Comparing addresses shows that the assignment
// returns the target itself, not a copy of it.
TEST(SharedRecordsTest, AssignmentsCopyEveryMemberAndReturnTheTarget) {
  {
    const LBA source{1, -2, 0x7FFFFFFF};
    LBA target{9, 9, 9};
    EXPECT_EQ(&(target = source), &target);
    EXPECT_EQ(target.value0, 1);
    EXPECT_EQ(target.value1, -2);
    EXPECT_EQ(target.value2, 0x7FFFFFFF);
  }
  {
    const MSF source{4, 5, 6};
    MSF target{0, 0, 0};
    EXPECT_EQ(&(target = source), &target);
    EXPECT_EQ(target.value0, 4);
    EXPECT_EQ(target.value1, 5);
    EXPECT_EQ(target.value2, 6);
  }
  {
    const TOCTRACK source{7, -8};
    TOCTRACK target{0, 0};
    EXPECT_EQ(&(target = source), &target);
    EXPECT_EQ(target.value0, 7);
    EXPECT_EQ(target.value1, -8);
  }
  {
    // -32768 is the lowest value a signed 16-bit member can hold, so a copy through a narrower
    // type would show in value2.
    const RAWTOCTRACK source{-1, 0x12345678, -32768, 127};
    RAWTOCTRACK target{0, 0, 0, 0};
    EXPECT_EQ(&(target = source), &target);
    EXPECT_EQ(target.value0, -1);
    EXPECT_EQ(target.value1, 0x12345678);
    EXPECT_EQ(target.value2, -32768);
    EXPECT_EQ(target.value3, 127);
  }
  {
    const READTRACKINFO source{{1, 2, 3, 4, 5}};
    READTRACKINFO target{{0, 0, 0, 0, 0}};
    EXPECT_EQ(&(target = source), &target);
    // Entry i holds i + 1, so a copy that stops early or shifts the array by one fails.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(target.values[i], i + 1);
  }
  {
    const READTRACKINFOEX source{{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}};
    READTRACKINFOEX target{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(&(target = source), &target);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(target.values[i], i + 10);
  }
}

TEST(SharedRecordsTest, RecordsHaveTheirWidths) {
  static_assert(sizeof(LBA) == 12 && sizeof(MSF) == 12 && sizeof(TOCTRACK) == 8);
  static_assert(sizeof(READTRACKINFO) == 20 && sizeof(READTRACKINFOEX) == 40);
  // value3 starts two bytes after value2, so value2 can take at most two bytes: 8 + 2 = 10.
  static_assert(offsetof(RAWTOCTRACK, value2) == 8 && offsetof(RAWTOCTRACK, value3) == 10);
  Library a;
  const Library b;
  EXPECT_EQ(&(a = b), &a);
}

}  // namespace
