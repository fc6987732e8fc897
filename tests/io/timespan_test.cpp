/*
 * Checks TimeSpan, a signed 64-bit count of ticks with 10,000 to the millisecond, and the numeric
 * helpers beside it. Two parameterized tables drive the constructor from parts: one reads the sum
 * and the split fields back, the other holds parts whose sum does not fit. Arithmetic is pushed to
 * both ends of the range, where OverflowMessage turns the exception into text that can be
 * compared. The last tests cover Abs, rounding and the checked 64-bit operations, which report
 * failure by their return value instead of throwing.
 */
#include "io/TimeSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "io/Exception.h"
#include "io/NumericUtil.h"
#include "support/TempDir.h"

namespace {

using quarn::TimeSpan;
using testsupport::Narrow;

// The constructor hands this sentence over as the parameter name, so it shows up behind "Parameter
// name:" below the general sentence.
const char16_t kPartsOverflow[] = u"The timespan is too big or too small.";

// The first five numbers go into the constructor and ticks is their sum. The field values are what
// the getters give back, which need not be the input: 25 hours return as 1 day and 1 hour.
struct PartsCase {
  std::int32_t days, hours, minutes, seconds, milliseconds;
  std::int64_t ticks;
  std::int32_t fieldDays, fieldHours, fieldMinutes, fieldSeconds, fieldMilliseconds;
};

class TimeSpanPartsTest : public ::testing::TestWithParam<PartsCase> {};

// The constructor and TicksFromParts must come to the same count before the fields are looked at.
TEST_P(TimeSpanPartsTest, TicksAndFieldsReadBack) {
  const PartsCase& c = GetParam();
  const TimeSpan span(c.days, c.hours, c.minutes, c.seconds, c.milliseconds);
  EXPECT_EQ(span.Ticks(), c.ticks);
  EXPECT_EQ(TimeSpan::TicksFromParts(c.days, c.hours, c.minutes, c.seconds, c.milliseconds), c.ticks);
  EXPECT_EQ(span.Days(), c.fieldDays);
  EXPECT_EQ(span.Hours(), c.fieldHours);
  EXPECT_EQ(span.Minutes(), c.fieldMinutes);
  EXPECT_EQ(span.Seconds(), c.fieldSeconds);
  EXPECT_EQ(span.Milliseconds(), c.fieldMilliseconds);
}

// The first row is 93784.005 seconds at 10,000,000 ticks each, which gives 937840050000. The
// fields carry the sign of the whole: -1 second and -500 milliseconds stay two negative fields. In
// the last row 1000000 hours are 3600000000 seconds, more than a signed 32-bit number holds, and
// split into 41666 days and 16 hours.
INSTANTIATE_TEST_SUITE_P(Table, TimeSpanPartsTest,
                         ::testing::Values(PartsCase{1, 2, 3, 4, 5, 937840050000, 1, 2, 3, 4, 5},
                                           PartsCase{-1, 0, 0, 0, 0, -864000000000, -1, 0, 0, 0, 0},
                                           PartsCase{0, 25, 0, 0, 0, 900000000000, 1, 1, 0, 0, 0},
                                           // Mixed signs: the parts are summed before the fields are split again.
                                           PartsCase{1, -1, 0, 0, 0, 828000000000, 0, 23, 0, 0, 0},
                                           PartsCase{0, 0, 0, -1, -500, -15000000, 0, 0, 0, -1, -500},
                                           PartsCase{0, 0, 0, 0, 1000, 10000000, 0, 0, 0, 1, 0},
                                           // The largest whole day count that fits.
                                           PartsCase{10675199, 0, 0, 0, 0, 9223371936000000000, 10675199, 0, 0, 0, 0},
                                           PartsCase{-10675199, 0, 0, 0, 0, -9223371936000000000, -10675199, 0, 0, 0,
                                                     0},
                                           // Hours past the 32-bit second count: summed without a wrap.
                                           PartsCase{0, 1000000, 0, 0, 0, 36000000000000000, 41666, 16, 0, 0, 0}));

// The number of arguments decides what the first one means: hours with three, days with four or
// five, and plain ticks when it stands alone.
TEST(TimeSpanTest, ShortConstructorsFillTheMissingPartsWithZero) {
  EXPECT_EQ(TimeSpan(2, 3, 4).Ticks(), TimeSpan(0, 2, 3, 4, 0).Ticks());
  EXPECT_EQ(TimeSpan(1, 2, 3, 4).Ticks(), TimeSpan(1, 2, 3, 4, 0).Ticks());
  EXPECT_EQ(TimeSpan().Ticks(), 0);
  EXPECT_EQ(TimeSpan(-7).Ticks(), -7);
}

struct RefusedParts {
  std::int32_t days, hours, minutes, seconds, milliseconds;
};

class TimeSpanRefusedPartsTest : public ::testing::TestWithParam<RefusedParts> {};

TEST_P(TimeSpanRefusedPartsTest, RefusedWithTheOneArgumentForm) {
  const RefusedParts& c = GetParam();
  try {
    TimeSpan(c.days, c.hours, c.minutes, c.seconds, c.milliseconds);
    // Reached when the constructor returns normally. An exception of an unrelated type passes the
    // handler below and fails the test through the framework.
    FAIL() << "accepted";
  } catch (const quarn::ArgumentOutOfRangeException& e) {
    EXPECT_EQ(Narrow(e.ParamName()), Narrow(kPartsOverflow));
    EXPECT_EQ(Narrow(e.Message()),
              Narrow(std::u16string(u"Argument is out of range.\nParameter name: ") + kPartsOverflow));
  }
}

// After 10675199 days about 2.8 hours are left before the largest count, so 48 more hours do not
// fit, and neither does one more day. Negative hours do not rescue a day count that is far too
// large, as the row with INT32_MAX days and -24 hours shows.
INSTANTIATE_TEST_SUITE_P(Table, TimeSpanRefusedPartsTest,
                         ::testing::Values(
                             // The day part plus 48 hours passes the largest 64-bit count.
                             RefusedParts{10675199, 48, 0, 0, 0}, RefusedParts{-10675199, -48, 0, 0, 0},
                             // Day counts whose product alone has no 64-bit form.
                             RefusedParts{10675200, 0, 0, 0, 0}, RefusedParts{-10675200, 0, 0, 0, 0},
                             RefusedParts{INT32_MAX, -24, 0, 0, 0}, RefusedParts{INT32_MIN, 0, 0, 0, 0},
                             // The time-of-day part alone past the range.
                             RefusedParts{0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                             RefusedParts{0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}));

// Fields are cut towards zero, so a single negative tick is 0 in all of them. Only the total still
// shows it: -1 / 10000 is -0.0001 milliseconds.
TEST(TimeSpanTest, NegativeTickFieldsAndTotals) {
  const TimeSpan oneTickBack(-1);
  EXPECT_EQ(oneTickBack.Days(), 0);
  EXPECT_EQ(oneTickBack.Hours(), 0);
  EXPECT_EQ(oneTickBack.Minutes(), 0);
  EXPECT_EQ(oneTickBack.Seconds(), 0);
  EXPECT_EQ(oneTickBack.Milliseconds(), 0);
  EXPECT_DOUBLE_EQ(oneTickBack.TotalMilliseconds(), -0.0001);

  // Totals express the whole span in one unit with its fraction: a day and a half is 36 hours,
  // where the Hours field would hold just the 12 beyond the full day.
  const TimeSpan span(1, 12, 0, 0, 0);
  EXPECT_DOUBLE_EQ(span.TotalDays(), 1.5);
  EXPECT_DOUBLE_EQ(span.TotalHours(), 36.0);
  EXPECT_DOUBLE_EQ(span.TotalMinutes(), 2160.0);
  EXPECT_DOUBLE_EQ(span.TotalSeconds(), 129600.0);
  EXPECT_DOUBLE_EQ(span.TotalMilliseconds(), 129600000.0);
}

// The span uses the full 64-bit range, so MinValue lies one tick further from zero than MaxValue.
// The unit constants are tied to the constructor: one of each unit must give exactly that many
// ticks.
TEST(TimeSpanTest, ConstantsAndUnits) {
  EXPECT_EQ(TimeSpan::MaxValue.Ticks(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(TimeSpan::MinValue.Ticks(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TimeSpan::Zero.Ticks(), 0);
  EXPECT_EQ(TimeSpan(0, 0, 0, 0, 1).Ticks(), TimeSpan::TicksPerMillisecond);
  EXPECT_EQ(TimeSpan(0, 0, 1).Ticks(), TimeSpan::TicksPerSecond);
  EXPECT_EQ(TimeSpan(0, 1, 0).Ticks(), TimeSpan::TicksPerMinute);
  EXPECT_EQ(TimeSpan(1, 0, 0).Ticks(), TimeSpan::TicksPerHour);
  EXPECT_EQ(TimeSpan(1, 0, 0, 0).Ticks(), TimeSpan::TicksPerDay);
}

// Runs f and returns the message of an OverflowException. A normal return gives "no exception",
// which equals none of the expected messages and so shows as a plain mismatch. Exceptions of
// unrelated types are not caught here.
template <typename F>
std::string OverflowMessage(F f) {
  try {
    f();
  } catch (const quarn::OverflowException& e) {
    return Narrow(e.Message());
  }
  return "no exception";
}

TEST(TimeSpanTest, ArithmeticAtTheBoundaries) {
  // Results that land exactly on either end of the range are accepted.
  EXPECT_EQ((TimeSpan::MaxValue - TimeSpan(1)).Add(TimeSpan(1)), TimeSpan::MaxValue);
  EXPECT_EQ((TimeSpan::MinValue + TimeSpan(1)).Subtract(TimeSpan(1)), TimeSpan::MinValue);
  // Operands of opposite sign cannot leave the range; here the sum is -1.
  EXPECT_EQ(TimeSpan::MaxValue + TimeSpan::MinValue, TimeSpan(-1));
  // MaxValue can be negated because its counterpart is one tick above MinValue.
  EXPECT_EQ(TimeSpan::MaxValue.Negate(), TimeSpan::MinValue + TimeSpan(1));
  EXPECT_EQ(-TimeSpan(5), TimeSpan(-5));
  EXPECT_EQ(+TimeSpan(5), TimeSpan(5));

  // The same sentence serves both ends, even where the result would be too small.
  const std::string tooBig = "Resulting timespan is too big.";
  EXPECT_EQ(OverflowMessage([] { TimeSpan::MaxValue.Add(TimeSpan(1)); }), tooBig);
  EXPECT_EQ(OverflowMessage([] { TimeSpan::MinValue.Add(TimeSpan(-1)); }), tooBig);
  EXPECT_EQ(OverflowMessage([] { TimeSpan::MinValue.Subtract(TimeSpan(1)); }), tooBig);
  EXPECT_EQ(OverflowMessage([] { TimeSpan::MaxValue.Subtract(TimeSpan(-1)); }), tooBig);
  // Zero minus MinValue would be one tick more than MaxValue, so subtracting must not be done by
  // negating the operand first.
  EXPECT_EQ(OverflowMessage([] { TimeSpan::Zero.Subtract(TimeSpan::MinValue); }), tooBig);
  EXPECT_EQ(OverflowMessage([] { (void)(TimeSpan::MaxValue + TimeSpan::MaxValue); }), tooBig);
  EXPECT_EQ(OverflowMessage([] { TimeSpan::MinValue.Negate(); }),
            "This TimeSpan value is MinValue and cannot be negated.");
  EXPECT_EQ(OverflowMessage([] { (void)-TimeSpan::MinValue; }),
            "This TimeSpan value is MinValue and cannot be negated.");
}

// The operators return a new span. Both operands are read again afterwards to show that neither
// was changed.
TEST(TimeSpanTest, OperandsStayUnchangedAndComparisonsFollowTicks) {
  const TimeSpan a(10), b(20);
  EXPECT_EQ((a + b).Ticks(), 30);
  EXPECT_EQ((a - b).Ticks(), -10);
  EXPECT_EQ(a.Ticks(), 10);
  EXPECT_EQ(b.Ticks(), 20);
  EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b && a == TimeSpan(10));
  // The comparisons are joined with ||, so a single true one fails the check.
  EXPECT_FALSE(b < a || b <= a || a > b || a >= b || a == b);
  EXPECT_TRUE(a <= TimeSpan(10) && a >= TimeSpan(10));
}

// The smallest 32-bit number has no positive counterpart and is refused with an exception;
// -2147483647 is the lowest value that works.
TEST(NumericUtilTest, Abs) {
  EXPECT_EQ(quarn::Abs(-2147483647), 2147483647);
  EXPECT_EQ(quarn::Abs(2147483647), 2147483647);
  EXPECT_EQ(quarn::Abs(-3), 3);
  EXPECT_EQ(quarn::Abs(0), 0);
  EXPECT_EQ(OverflowMessage([] { quarn::Abs(std::numeric_limits<std::int32_t>::min()); }), "Value is too small.");
}

struct RoundCase {
  double value;
  std::int32_t digits;
  double expected;
};

class RoundToDigitsTest : public ::testing::TestWithParam<RoundCase> {};

// Every row runs as double and again as float. The comparisons allow a few units in the last
// place, since results such as 1.3 have no exact binary form.
TEST_P(RoundToDigitsTest, HalvesAwayFromZeroInBothPrecisions) {
  const RoundCase& c = GetParam();
  EXPECT_DOUBLE_EQ(quarn::RoundToDigits(c.value, c.digits), c.expected);
  EXPECT_FLOAT_EQ(quarn::RoundToDigits(static_cast<float>(c.value), c.digits), static_cast<float>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, RoundToDigitsTest,
                         ::testing::Values(RoundCase{2.5, 0, 3.0}, RoundCase{-2.5, 0, -3.0}, RoundCase{2.4, 0, 2.0},
                                           RoundCase{-2.4, 0, -2.0}, RoundCase{0.5, 0, 1.0}, RoundCase{0.0, 0, 0.0},
                                           RoundCase{1.25, 1, 1.3}, RoundCase{-1.25, 1, -1.3},
                                           RoundCase{3.14159, 2, 3.14}, RoundCase{43200000.0, 0, 43200000.0},
                                           RoundCase{1234.5, -1, 1230.0}, RoundCase{1235.0, -1, 1240.0}));

TEST(NumericUtilTest, CheckedArithmeticRefusesWhatDoesNotFit) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // A starting value that none of the operations below produces, so a refusal that wrote to the
  // result would be seen.
  std::int64_t r = 42;
  EXPECT_FALSE(quarn::CheckedAdd(kMax, 1, &r));
  EXPECT_FALSE(quarn::CheckedAdd(kMin, -1, &r));
  EXPECT_FALSE(quarn::CheckedSubtract(0, kMin, &r));
  EXPECT_FALSE(quarn::CheckedSubtract(kMin, 1, &r));
  // The smallest value times -1 is tried in both orders, because a check made by dividing back can
  // miss one of them.
  EXPECT_FALSE(quarn::CheckedMultiply(kMin, -1, &r));
  EXPECT_FALSE(quarn::CheckedMultiply(-1, kMin, &r));
  // 3037000500 squared is 9223372037000250000, just past the largest value. One less on both sides
  // fits, as the last multiplication of this test shows.
  EXPECT_FALSE(quarn::CheckedMultiply(3037000500, 3037000500, &r));
  EXPECT_FALSE(quarn::CheckedMultiply(-3037000500, 3037000500, &r));
  EXPECT_FALSE(quarn::CheckedMultiply(-4611686018427387905, 2, &r));
  EXPECT_EQ(r, 42);  // untouched by every refusal
  EXPECT_TRUE(quarn::CheckedAdd(kMax, kMin, &r));
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(quarn::CheckedSubtract(-1, kMax, &r));
  EXPECT_EQ(r, kMin);
  // Lands exactly on the smallest value and must be accepted, while the refused product above is
  // lower by two.
  EXPECT_TRUE(quarn::CheckedMultiply(-4611686018427387904, 2, &r));
  EXPECT_EQ(r, kMin);
  EXPECT_TRUE(quarn::CheckedMultiply(kMin, 1, &r));
  EXPECT_EQ(r, kMin);
  EXPECT_TRUE(quarn::CheckedMultiply(-3037000499, -3037000499, &r));
  EXPECT_EQ(r, 9223372030926249001);
}

}  // namespace
