/*
 * Checks the date type's arithmetic and its exact exception texts, with tick counts as the common
 * measure. Table suites build values from calendar parts and compare ticks, fields, zone shifts
 * and month steps with literal rows; single tests cover limits, kinds, epochs and rounding.
 * Refusals go through one helper that turns a thrown range exception into its text, so wording is
 * tested as well as type. The tests share only constants and helpers and can run in any order, but
 * some read the platform's clock or zone offset.
 */
#include "io/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "io/Exception.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

using quarn::DateTime;
using quarn::DateTimeKind;
using quarn::TimeSpan;
using testsupport::Narrow;

// The bare text, with no parameter line. DaysInMonth gives it for a bad month, and the tick-based
// additions give it for a result outside the range.
const std::string kOutOfRange = "Argument is out of range.";
// The text for calendar parts that form no date. The constructor from parts gives it, and so do
// AddMonths and AddYears when they leave the years 1 to 9999.
const std::string kUnrepresentable =
    "Argument is out of range.\nParameter name: Parameters describe an unrepresentable DateTime.";

// The shown text of the ArgumentOutOfRangeException that `f` throws, or a note
// that it threw none.
template <typename F>
std::string RangeMessage(F f) {
  try {
    f();
  } catch (const quarn::ArgumentOutOfRangeException& e) {
    return Narrow(e.Message());
  }
  return "no exception";
}

struct CalendarCase {
  std::int32_t year, month, day, hour, minute, second, millisecond;
  // Counted from 0001-01-01 in units of 100 ns, so 10,000 make a millisecond and 864,000,000,000
  // make a day.
  std::int64_t ticks;
  // dayOfYear starts at 1, so 366 occurs only in leap years. dayOfWeek starts at 0 for Sunday: the
  // Monday 0001-01-01 has 1.
  std::int32_t dayOfYear, dayOfWeek;
};

class DateTimeCalendarTest : public ::testing::TestWithParam<CalendarCase> {};

// Checks both directions separately, parts to ticks and then ticks to parts. An error that
// cancelled out in a round trip would still show against the literal tick count.
TEST_P(DateTimeCalendarTest, PartsTicksAndFieldsAgree) {
  const CalendarCase& c = GetParam();
  const DateTime d(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
  EXPECT_EQ(d.Ticks(), c.ticks);
  EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
  const DateTime back(c.ticks);
  EXPECT_EQ(back.Year(), c.year);
  EXPECT_EQ(back.Month(), c.month);
  EXPECT_EQ(back.Day(), c.day);
  EXPECT_EQ(back.Hour(), c.hour);
  EXPECT_EQ(back.Minute(), c.minute);
  EXPECT_EQ(back.Second(), c.second);
  EXPECT_EQ(back.Millisecond(), c.millisecond);
  EXPECT_EQ(back.DayOfYear(), c.dayOfYear);
  EXPECT_EQ(back.DayOfWeek(), c.dayOfWeek);
  EXPECT_EQ(back.Date().Ticks(), DateTime(c.year, c.month, c.day).Ticks());
  EXPECT_EQ(back.TimeOfDay().Ticks(), TimeSpan(0, c.hour, c.minute, c.second, c.millisecond).Ticks());
}

// A row can be checked by hand. 1970-01-01 is day 719162, and 719162 * 864,000,000,000 gives
// 621355968000000000; (719162 + 1) % 7 is 4, a Thursday. For 1900-03-01 the day of the year is 31
// + 28 + 1 = 60, while 2000-02-29 reaches 60 as 31 + 29.
INSTANTIATE_TEST_SUITE_P(Table, DateTimeCalendarTest,
                         ::testing::Values(
                             // 0001-01-01 is day 0, a Monday.
                             CalendarCase{1, 1, 1, 0, 0, 0, 0, 0, 1, 1},
                             CalendarCase{9999, 12, 31, 23, 59, 59, 999, 3155378975999990000, 365, 5},
                             CalendarCase{1601, 1, 1, 0, 0, 0, 0, 504911232000000000, 1, 1},
                             CalendarCase{1970, 1, 1, 0, 0, 0, 0, 621355968000000000, 1, 4},
                             // Leap days of a 400-year, a 4-year and a plain leap year.
                             CalendarCase{2000, 2, 29, 0, 0, 0, 0, 630873792000000000, 60, 2},
                             CalendarCase{2000, 12, 31, 0, 0, 0, 0, 631138176000000000, 366, 0},
                             CalendarCase{1999, 12, 31, 0, 0, 0, 0, 630821952000000000, 365, 5},
                             CalendarCase{2004, 2, 29, 12, 30, 15, 250, 632136546152500000, 60, 0},
                             CalendarCase{1900, 3, 1, 0, 0, 0, 0, 599317056000000000, 60, 4},
                             CalendarCase{2024, 12, 31, 23, 59, 59, 999, 638712863999990000, 366, 2},
                             // The last day of the first 400-year cycle.
                             CalendarCase{400, 12, 31, 0, 0, 0, 0, 126226944000000000, 366, 0}));

// Covers each branch of the Gregorian rule: 2004 divides by 4, 1900 by 100 but not by 400, 2000 by
// 400, and 2001 by none of them.
TEST(DateTimeTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(DateTime::IsLeapYear(2000));
  EXPECT_FALSE(DateTime::IsLeapYear(1900));
  EXPECT_TRUE(DateTime::IsLeapYear(2004));
  EXPECT_FALSE(DateTime::IsLeapYear(2001));
  EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DateTime::DaysInMonth(2001, 4), 30);
  EXPECT_EQ(DateTime::DaysInMonth(2001, 12), 31);
  EXPECT_EQ(RangeMessage([] { DateTime::DaysInMonth(2001, 0); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::DaysInMonth(2001, 13); }), kOutOfRange);
}

struct BadParts {
  std::int32_t year, month, day, hour, minute, second, millisecond;
};

class DateTimeRefusedPartsTest : public ::testing::TestWithParam<BadParts> {};

TEST_P(DateTimeRefusedPartsTest, RefusedAsUnrepresentable) {
  const BadParts& c = GetParam();
  EXPECT_EQ(RangeMessage([&] { DateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond); }),
            kUnrepresentable);
}

// Each row spoils one part and leaves the others valid, so a missing check on that part shows as
// an accepted row. Hour 24 and second 60 are refused, so neither 24:00 nor a leap second can be
// written.
INSTANTIATE_TEST_SUITE_P(Table, DateTimeRefusedPartsTest,
                         ::testing::Values(BadParts{1900, 2, 29, 0, 0, 0, 0}, BadParts{2001, 2, 29, 0, 0, 0, 0},
                                           BadParts{0, 1, 1, 0, 0, 0, 0}, BadParts{10000, 1, 1, 0, 0, 0, 0},
                                           BadParts{2000, 0, 1, 0, 0, 0, 0}, BadParts{2000, 13, 1, 0, 0, 0, 0},
                                           BadParts{2000, 4, 31, 0, 0, 0, 0}, BadParts{2000, 1, 0, 0, 0, 0, 0},
                                           BadParts{2000, 1, 1, 24, 0, 0, 0}, BadParts{2000, 1, 1, -1, 0, 0, 0},
                                           BadParts{2000, 1, 1, 0, 60, 0, 0}, BadParts{2000, 1, 1, 0, 0, 60, 0},
                                           BadParts{2000, 1, 1, 0, 0, 0, 1000}, BadParts{2000, 1, 1, 0, 0, 0, -1}));

TEST(DateTimeTest, TickRangeIsTestedWithTheFullSixtyFourBitValues) {
  EXPECT_EQ(DateTime(0).Ticks(), 0);
  // The last tick of 9999-12-31: 3652059 days * 864,000,000,000 gives 3155378976000000000, the
  // first count refused, and one less is the maximum.
  EXPECT_EQ(DateTime(3155378975999999999).Ticks(), DateTime::MaxValue.Ticks());
  EXPECT_EQ(DateTime::MaxValue.Ticks(), 3155378975999999999);
  EXPECT_EQ(DateTime::MinValue.Ticks(), 0);
  EXPECT_EQ(RangeMessage([] { DateTime(3155378976000000000); }),
            "Value 3155378976000000000 is outside the valid range [0,3155378975999999999].\nParameter name: ticks");
  // The low 32 bits of this value are all zero, so a test that looked only at them would take it
  // for tick 0. The cast to void keeps the statement from being read as a declaration.
  EXPECT_EQ(RangeMessage([] { (void)DateTime(std::numeric_limits<std::int64_t>::min()); }),
            "Value -9223372036854775808 is outside the valid range [0,3155378975999999999].\nParameter name: ticks");
}

TEST(DateTimeTest, KindIsStoredButNeverCompared) {
  const DateTime d(2001, 5, 6);
  EXPECT_EQ(DateTime::SpecifyKind(d, DateTimeKind::Utc).Kind(), DateTimeKind::Utc);
  EXPECT_EQ(DateTime::SpecifyKind(d, DateTimeKind::Local).Kind(), DateTimeKind::Local);
  // Equality looks at the ticks alone, so code that must tell a UTC value from a local one has to
  // ask for Kind itself.
  EXPECT_TRUE(DateTime::SpecifyKind(d, DateTimeKind::Utc) == d);
  EXPECT_FALSE(DateTime::SpecifyKind(d, DateTimeKind::Utc) != d);
  // The defaults differ by constructor: no arguments give Utc, calendar parts give Unspecified.
  // UtcNow gives Unspecified too, so the kind does not show where a value came from.
  EXPECT_EQ(DateTime().Kind(), DateTimeKind::Utc);
  EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Unspecified);
  // Arithmetic gives Unspecified whatever the operand carried.
  EXPECT_EQ(DateTime::SpecifyKind(d, DateTimeKind::Utc).AddTicks(1).Kind(), DateTimeKind::Unspecified);
  // The kind constructor does not test the tick count.
  EXPECT_EQ(DateTime(-5, DateTimeKind::Utc).Ticks(), -5);

  try {
    DateTime(0, static_cast<DateTimeKind>(3));
    FAIL() << "kind 3 accepted";
  } catch (const quarn::ArgumentException& e) {
    EXPECT_EQ(Narrow(e.Message()), "Invalid DateTimeKind value.\nParameter name: kind");
  }
  EXPECT_THROW(DateTime::SpecifyKind(d, static_cast<DateTimeKind>(-1)), quarn::ArgumentException);
}

TEST(DateTimeTest, ComparisonsFollowTicks) {
  const DateTime a(2001, 1, 1), b(2001, 1, 2);
  EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b && a == DateTime(a.Ticks()));
  EXPECT_FALSE(b < a || b <= a || a > b || a >= b || a == b);
}

TEST(DateTimeTest, FileTimeAndPosixEpochs) {
  // A file time counts the same 100 ns units from 1601-01-01, so the conversion is a shift by
  // 504911232000000000 ticks and loses nothing.
  EXPECT_EQ(DateTime::FromFileTimeUtc(0).Ticks(), DateTime(1601, 1, 1).Ticks());
  EXPECT_EQ(DateTime::FromFileTimeUtc(0).ToFileTimeUtc(), 0);
  EXPECT_EQ(DateTime::FromPosixTimeUtc(0).Ticks(), DateTime(1970, 1, 1).Ticks());
  // POSIX time has whole seconds, and the 900 ms are cut off, not rounded up to 2. A round trip
  // through it therefore loses the fraction.
  EXPECT_EQ(DateTime(1970, 1, 1, 0, 0, 1, 900).ToPosixTimeUtc(), 1);
  EXPECT_EQ(DateTime::FromPosixTimeUtc(86400).Ticks(), DateTime(1970, 1, 2).Ticks());
  EXPECT_EQ(DateTime(2001, 9, 9, 1, 46, 40).ToPosixTimeUtc(), 1000000000);
  // 2000-01-01 00:00 UTC as a platform file time.
  EXPECT_EQ(DateTime(2000, 1, 1).ToFileTimeUtc(), 125911584000000000);
  EXPECT_EQ(DateTime::FromFileTimeUtc(125911584000000000).Ticks(), DateTime(2000, 1, 1).Ticks());

  EXPECT_EQ(RangeMessage([] { DateTime::FromFileTimeUtc(-1); }), "< 0\nParameter name: fileTime");
  EXPECT_EQ(RangeMessage([] { DateTime::FromFileTime(-1); }), "< 0\nParameter name: fileTime");
  EXPECT_EQ(RangeMessage([] { DateTime::FromPosixTimeUtc(-1); }), "< 0\nParameter name: posixTime");
  EXPECT_EQ(RangeMessage([] { DateTime::FromPosixTime(-1); }), "< 0\nParameter name: posixTime");
  EXPECT_EQ(RangeMessage([] { DateTime(1600, 12, 31, 23, 59, 59, 999).ToFileTimeUtc(); }),
            "Argument is out of range.\nParameter name: file time is not valid");
  // One millisecond before the epoch is -10000 ticks, which an integer division into seconds would
  // turn into 0. The refusal has to come from the ticks, not from the quotient.
  EXPECT_EQ(RangeMessage([] { DateTime(1969, 12, 31, 23, 59, 59, 999).ToPosixTimeUtc(); }),
            "Argument is out of range.\nParameter name: Time is before POSIX epoch (Jan, 1 1970 00:00:00)");
  // Past the range: refused by the range test, never wrapped back into it.
  EXPECT_EQ(
      RangeMessage([] { DateTime::FromFileTimeUtc(std::numeric_limits<std::int64_t>::max()); }).rfind("Value ", 0), 0u);
  // These seconds times 10,000,000 do not fit in 64 bits. rfind with position 0 can match only at
  // the start, so the result 0 means that the text begins with the wording of the tick range
  // refusal.
  EXPECT_EQ(
      RangeMessage([] { DateTime::FromPosixTimeUtc(std::numeric_limits<std::int64_t>::max()); }).rfind("Value ", 0),
      0u);
  // The last second of 9999. One second more gives 253402300800 * 10,000,000 + 621355968000000000
  // = 3155378976000000000, the first tick past the maximum.
  EXPECT_EQ(DateTime::FromPosixTimeUtc(253402300799).Ticks(), DateTime(9999, 12, 31, 23, 59, 59).Ticks());
  EXPECT_NE(RangeMessage([] { DateTime::FromPosixTimeUtc(253402300800); }), "no exception");
}

struct OffsetCase {
  // Local time minus universal time: positive where local clocks are ahead.
  std::int64_t offsetTicks;
  DateTime universal;
  DateTime local;
};

class DateTimeZoneTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(DateTimeZoneTest, ShiftsByTheGivenOffsetBothWays) {
  const OffsetCase& c = GetParam();
  EXPECT_EQ(c.universal.ToLocalTime(c.offsetTicks).Ticks(), c.local.Ticks());
  EXPECT_EQ(c.local.ToUniversalTime(c.offsetTicks).Ticks(), c.universal.Ticks());
}

const std::int64_t kHour = TimeSpan::TicksPerHour;

INSTANTIATE_TEST_SUITE_P(
    Table, DateTimeZoneTest,
    ::testing::Values(OffsetCase{0, DateTime(2001, 6, 1, 12, 0, 0), DateTime(2001, 6, 1, 12, 0, 0)},
                      OffsetCase{2 * kHour, DateTime(2001, 6, 1, 23, 0, 0), DateTime(2001, 6, 2, 1, 0, 0)},
                      OffsetCase{-5 * kHour, DateTime(2001, 1, 1, 3, 0, 0), DateTime(2000, 12, 31, 22, 0, 0)},
                      OffsetCase{5 * kHour + 30 * TimeSpan::TicksPerMinute, DateTime(2001, 1, 1),
                                 DateTime(2001, 1, 1, 5, 30, 0)},
                      // Before 1601 the conversion is plain arithmetic too, not a refusal.
                      OffsetCase{-kHour, DateTime(1601, 1, 1), DateTime(1600, 12, 31, 23, 0, 0)},
                      OffsetCase{kHour, DateTime(1200, 3, 1), DateTime(1200, 3, 1, 1, 0, 0)}));

TEST(DateTimeTest, ZoneShiftPastTheRangeIsRefused) {
  EXPECT_NE(RangeMessage([] { DateTime::MaxValue.ToLocalTime(kHour); }), "no exception");
  EXPECT_NE(RangeMessage([] { DateTime::MinValue.ToLocalTime(-kHour); }), "no exception");
  EXPECT_NE(RangeMessage([] { DateTime::MinValue.ToUniversalTime(kHour); }), "no exception");
  // Converting twice shifts twice: the kind is not looked at.
  const DateTime d(2001, 6, 1, 12, 0, 0);
  EXPECT_EQ(d.ToLocalTime(kHour).ToLocalTime(kHour).Ticks(), d.Ticks() + 2 * kHour);
}

TEST(DateTimeTest, PlatformZoneFormsUseThePlatformOffset) {
  const DateTime universal(2001, 1, 15, 12, 0, 0);
  // LocalOffsetAt takes an unsigned file time, so the 1601 epoch is subtracted first. For a date
  // in 2001 the difference is positive and the cast keeps its value.
  const std::int64_t offset =
      quarn::platform::LocalOffsetAt(static_cast<std::uint64_t>(universal.Ticks() - DateTime::FileTimeEpochTicks));
  EXPECT_EQ(universal.ToLocalTime().Ticks(), universal.Ticks() + offset);
  // The way back must find the same offset from the local value. A date in mid-January keeps clear
  // of the usual clock changes, where a local time can be missing or occur twice.
  EXPECT_EQ(universal.ToLocalTime().ToUniversalTime().Ticks(), universal.Ticks());
  EXPECT_EQ(DateTime::FromFileTime(universal.ToFileTimeUtc()).Ticks(), universal.Ticks() + offset);
  EXPECT_EQ(universal.ToLocalTime().ToFileTime(), universal.ToFileTimeUtc());
  EXPECT_EQ(universal.ToLocalTime().ToPosixTime(), universal.ToPosixTimeUtc());
  EXPECT_EQ(DateTime::FromPosixTime(universal.ToPosixTimeUtc()).Ticks(), universal.Ticks() + offset);
}

TEST(DateTimeTest, CurrentTimeComesFromThePlatformClock) {
  // The clock is read on both sides of UtcNow, which encloses its value without a guessed
  // tolerance, provided the clock is not set back meanwhile.
  const std::int64_t before =
      static_cast<std::int64_t>(quarn::platform::GetSystemTimeAsFileTime()) + DateTime::FileTimeEpochTicks;
  const DateTime now = DateTime::UtcNow();
  const std::int64_t after =
      static_cast<std::int64_t>(quarn::platform::GetSystemTimeAsFileTime()) + DateTime::FileTimeEpochTicks;
  EXPECT_LE(before, now.Ticks());
  EXPECT_LE(now.Ticks(), after);
  EXPECT_GE(now.Year(), 2020);
  const DateTime today = DateTime::Today();
  EXPECT_EQ(today.TimeOfDay().Ticks(), 0);
  EXPECT_LE(std::llabs((DateTime::Now() - today).Ticks()), TimeSpan::TicksPerDay);
}

TEST(DateTimeTest, AddOperationsRoundAsDocumented) {
  const DateTime d(2001, 1, 1);
  EXPECT_EQ(d.AddDays(0.5).Ticks() - d.Ticks(), 12 * kHour);
  EXPECT_EQ(d.AddDays(-1.0).Ticks() - d.Ticks(), -TimeSpan::TicksPerDay);
  // 1.99999 ms is 19999.9 ticks. The fraction is cut toward zero, so the negative case gives
  // -19999; rounding down would give -20000.
  EXPECT_EQ(d.AddMilliseconds(1.99999).Ticks() - d.Ticks(), 19999);
  EXPECT_EQ(d.AddMilliseconds(-1.99999).Ticks() - d.Ticks(), -19999);
  // This form rounds to whole milliseconds, with halves away from zero: 1.5 gives 2 and -1.5 gives
  // -2. Adding 0.5 and rounding down would give -1 for the second.
  EXPECT_EQ(d.AddRoundedMilliseconds(1.5).Ticks() - d.Ticks(), 2 * TimeSpan::TicksPerMillisecond);
  EXPECT_EQ(d.AddRoundedMilliseconds(1.4).Ticks() - d.Ticks(), 1 * TimeSpan::TicksPerMillisecond);
  EXPECT_EQ(d.AddRoundedMilliseconds(-1.5).Ticks() - d.Ticks(), -2 * TimeSpan::TicksPerMillisecond);
  EXPECT_EQ(d.AddSeconds(1.5).Ticks() - d.Ticks(), 15000000);
  EXPECT_EQ(d.AddMinutes(2).Ticks() - d.Ticks(), 2 * TimeSpan::TicksPerMinute);
  EXPECT_EQ(d.AddHours(-3).Ticks() - d.Ticks(), -3 * kHour);
  EXPECT_EQ(d.AddTicks(7).Ticks() - d.Ticks(), 7);
  EXPECT_EQ(d.Add(TimeSpan(1, 0, 0)).Ticks() - d.Ticks(), kHour);
  EXPECT_EQ(d.Subtract(TimeSpan(1, 0, 0)).Ticks() - d.Ticks(), -kHour);
  EXPECT_EQ((d + TimeSpan(1, 0, 0)).Ticks() - d.Ticks(), kHour);
  EXPECT_EQ((d - TimeSpan(1, 0, 0)).Ticks() - d.Ticks(), -kHour);
  EXPECT_EQ((d.AddDays(2) - d).Ticks(), 2 * TimeSpan::TicksPerDay);
  EXPECT_EQ(d.Subtract(d.AddDays(2)).Ticks(), -2 * TimeSpan::TicksPerDay);
  EXPECT_EQ(d.Ticks(), DateTime(2001, 1, 1).Ticks());  // the operand is untouched
}

TEST(DateTimeTest, AddOperationsRefuseResultsOutsideTheRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RangeMessage([] { DateTime::MaxValue.AddTicks(1); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::MinValue.AddTicks(-1); }), kOutOfRange);
  // The sum passes 64 bits, yet AddTicks answers with the range refusal. The forms taking a
  // TimeSpan raise OverflowException in that case, as the end of this test shows.
  EXPECT_EQ(RangeMessage([] { DateTime::MaxValue.AddTicks(std::numeric_limits<std::int64_t>::max()); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::MaxValue.AddMilliseconds(1); }), kOutOfRange);
  // NaN compares false with every number, so a check for "too small or too large" lets it through.
  // It is caught only if a value has to be found inside the limits to pass.
  EXPECT_EQ(RangeMessage([&] { DateTime::MinValue.AddMilliseconds(nan); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([&] { DateTime::MinValue.AddMilliseconds(inf); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([&] { DateTime::MinValue.AddRoundedMilliseconds(nan); }), kOutOfRange);
  // Finite, but far beyond 64 bits once scaled to ticks. Converting such a double to an integer is
  // undefined in C++, so the refusal must come before the conversion.
  EXPECT_EQ(RangeMessage([] { DateTime::MinValue.AddMilliseconds(1e300); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::MinValue.AddRoundedMilliseconds(-1e300); }), kOutOfRange);
  // 2^63 ticks is one more than the largest 64-bit count.
  EXPECT_EQ(RangeMessage([] { DateTime::MinValue.AddMilliseconds(9223372036854775808.0 / 10000); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::MinValue.AddDays(1e20); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::MaxValue.AddSeconds(1); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::MaxValue.Add(TimeSpan(1)); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { (void)(DateTime::MaxValue + TimeSpan(1)); }), kOutOfRange);
  EXPECT_EQ(RangeMessage([] { DateTime::MinValue.Subtract(TimeSpan(1)); }), kOutOfRange);
  EXPECT_EQ(DateTime::MaxValue.AddTicks(-1).Ticks(), DateTime::MaxTicks - 1);
  // The tick arithmetic itself leaving 64 bits is an overflow, not a range refusal.
  EXPECT_THROW(DateTime::MinValue.Subtract(TimeSpan::MinValue), quarn::OverflowException);
  EXPECT_THROW((void)(DateTime::MaxValue + TimeSpan::MaxValue), quarn::OverflowException);
}

struct MonthCase {
  DateTime start;
  std::int32_t months;
  DateTime expected;
};

class DateTimeAddMonthsTest : public ::testing::TestWithParam<MonthCase> {};

TEST_P(DateTimeAddMonthsTest, ClampsToTheMonthEndAndKeepsTheTime) {
  const MonthCase& c = GetParam();
  EXPECT_EQ(c.start.AddMonths(c.months).Ticks(), c.expected.Ticks());
}

// Clamping looks at the target month: 31 May 2001 plus 25 months is June 2003, which has 30 days.
// Going back, -4 from May is January of the same year and -5 is December of the year before. The
// last row takes 9998 * 12 + 11 = 119987 months, the longest step forward the calendar allows.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTimeAddMonthsTest,
    ::testing::Values(MonthCase{DateTime(2001, 1, 31), 1, DateTime(2001, 2, 28)},
                      MonthCase{DateTime(2001, 3, 31), -1, DateTime(2001, 2, 28)},
                      MonthCase{DateTime(2001, 1, 15), -13, DateTime(1999, 12, 15)},
                      MonthCase{DateTime(2000, 1, 31, 10, 20, 30, 400), 1, DateTime(2000, 2, 29, 10, 20, 30, 400)},
                      MonthCase{DateTime(2001, 12, 31, 23, 59, 59), 1, DateTime(2002, 1, 31, 23, 59, 59)},
                      MonthCase{DateTime(2001, 5, 31), 25, DateTime(2003, 6, 30)},
                      MonthCase{DateTime(2001, 5, 15), -4, DateTime(2001, 1, 15)},
                      MonthCase{DateTime(2001, 5, 15), -5, DateTime(2000, 12, 15)},
                      MonthCase{DateTime(2001, 5, 15), 0, DateTime(2001, 5, 15)},
                      MonthCase{DateTime(1, 1, 1), 9998 * 12 + 11, DateTime(9999, 12, 1)}));

TEST(DateTimeTest, AddYearsAndMonthsRefuseYearsOutsideTheCalendar) {
  const DateTime leapDay(2000, 2, 29, 6, 0, 0);
  // 29 February moves to 28 February in a common year and not to 1 March; 1600 is a leap year, so
  // there the day is kept.
  EXPECT_EQ(leapDay.AddYears(1).Ticks(), DateTime(2001, 2, 28, 6, 0, 0).Ticks());
  EXPECT_EQ(leapDay.AddYears(-400).Ticks(), DateTime(1600, 2, 29, 6, 0, 0).Ticks());
  EXPECT_EQ(RangeMessage([] { DateTime(9999, 12, 1).AddMonths(1); }), kUnrepresentable);
  EXPECT_EQ(RangeMessage([] { DateTime(1, 1, 1).AddMonths(-1); }), kUnrepresentable);
  EXPECT_EQ(RangeMessage([] { DateTime(2001, 1, 1).AddYears(8000); }), kUnrepresentable);
  // 357913942 * 12 wraps to 8 in 32 bits; the year count must still be refused.
  EXPECT_EQ(RangeMessage([] { DateTime(2001, 1, 1).AddYears(357913942); }), kUnrepresentable);
  // The smallest 32-bit number has no positive counterpart, so going back in time cannot be done
  // by negating it in 32 bits.
  EXPECT_EQ(RangeMessage([] { DateTime(2001, 1, 1).AddMonths(std::numeric_limits<std::int32_t>::min()); }),
            kUnrepresentable);
}

}  // namespace
