#include "io/DateTime.h"

#include <cmath>

#include "io/Exception.h"
#include "io/NumericUtil.h"
#include "io/StringUtil.h"
#include "platform/Platform.h"

namespace quarn {

namespace {

const char16_t kUnrepresentable[] = u"Parameters describe an unrepresentable DateTime.";

constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kDaysPer100Years = 36524;
constexpr std::int64_t kDaysPer4Years = 1461;
constexpr std::int64_t kDaysPerYear = 365;

bool InRange(std::int64_t ticks) { return ticks >= DateTime::MinTicks && ticks <= DateTime::MaxTicks; }

// Days from 0001-01-01 to the given date, for parts already tested.
std::int64_t DayNumber(std::int32_t year, std::int32_t month, std::int32_t day) {
  const std::int32_t* lengths = DateTime::IsLeapYear(year) ? DateTime::DaysPerMonthLeap : DateTime::DaysPerMonth;
  std::int64_t days = day - 1;
  for (std::int32_t m = 1; m < month; ++m) days += lengths[m];
  const std::int64_t y = year - 1;
  return days + 365 * y + y / 4 - y / 100 + y / 400;
}

std::int64_t TicksFromCalendar(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                               std::int32_t minute, std::int32_t second, std::int32_t millisecond) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DateTime::DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    throw ArgumentOutOfRangeException(kUnrepresentable);
  }
  // At most 3652058 days, so the day part cannot overflow TicksFromParts.
  return TimeSpan::TicksFromParts(static_cast<std::int32_t>(DayNumber(year, month, day)), hour, minute, second,
                                  millisecond);
}

// A double tick count converted to 64 bits by truncation; false when it has no
// 64-bit form (NaN, infinities, magnitudes from 2^63 up). Every double at or
// above 2^63 is above the largest 64-bit integer, and no double lies between
// the two, so this is the exact range test.
bool DoubleToTicks(double ticks, std::int64_t* result) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(ticks) || ticks >= kTwoTo63 || ticks < -kTwoTo63) return false;
  *result = static_cast<std::int64_t>(ticks);
  return true;
}

// The platform's zone offset at a tick count taken as universal time. Times
// before 1601 take the offset of 1601, the earliest the platform can be asked
// about (file times are unsigned).
std::int64_t PlatformOffsetAt(std::int64_t ticks) {
  const std::int64_t fileTime = ticks < DateTime::FileTimeEpochTicks ? 0 : ticks - DateTime::FileTimeEpochTicks;
  return platform::LocalOffsetAt(static_cast<std::uint64_t>(fileTime));
}

}  // namespace

DateTime::DateTime() : kind_(DateTimeKind::Utc), ticks_(CurrentUtcTicks()) {}

DateTime::DateTime(std::int64_t ticks) : ticks_(ticks) {
  if (!InRange(ticks)) {
    throw ArgumentOutOfRangeException(
        u"ticks", Format(u"Value %d is outside the valid range [%d,%d].", ticks, MinTicks, MaxTicks));
  }
}

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : kind_(kind), ticks_(ticks) {
  const auto value = static_cast<std::int32_t>(kind);
  if (value < 0 || value > 2) throw ArgumentException(u"Invalid DateTimeKind value.", u"kind");
}

DateTime::DateTime(std::int32_t year, std::int32_t month, std::int32_t day)
    : ticks_(TicksFromCalendar(year, month, day, 0, 0, 0, 0)) {}

DateTime::DateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                   std::int32_t second)
    : ticks_(TicksFromCalendar(year, month, day, hour, minute, second, 0)) {}

DateTime::DateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                   std::int32_t second, std::int32_t millisecond)
    : ticks_(TicksFromCalendar(year, month, day, hour, minute, second, millisecond)) {}

DateTime::DateTime(const TimeSpan& ticks, RangeTested /*tag*/) : ticks_(ticks) {
  if (!InRange(ticks.Ticks())) throw ArgumentOutOfRangeException();
}

std::int64_t DateTime::CurrentUtcTicks() {
  return static_cast<std::int64_t>(platform::GetSystemTimeAsFileTime()) + FileTimeEpochTicks;
}

DateTime DateTime::UtcNow() { return DateTime(CurrentUtcTicks()); }

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

DateTime DateTime::Today() {
  const DateTime now = Now();
  return DateTime(now.Year(), now.Month(), now.Day());
}

bool DateTime::IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int32_t DateTime::DaysInMonth(std::int32_t year, std::int32_t month) {
  if (month < 1 || month > 12) throw ArgumentOutOfRangeException();
  return IsLeapYear(year) ? DaysPerMonthLeap[month] : DaysPerMonth[month];
}

DateTime DateTime::SpecifyKind(const DateTime& value, DateTimeKind kind) { return DateTime(value.Ticks(), kind); }

DateTime DateTime::FromFileTimeUtc(std::int64_t fileTime) {
  if (fileTime < 0) throw ArgumentOutOfRangeException(u"fileTime", u"< 0");
  std::int64_t ticks = 0;
  // A file time past the range is refused by the range test, not wrapped into it.
  if (!CheckedAdd(fileTime, FileTimeEpochTicks, &ticks)) ticks = MaxTicks + 1;
  return DateTime(ticks);
}

DateTime DateTime::FromFileTime(std::int64_t fileTime) { return FromFileTimeUtc(fileTime).ToLocalTime(); }

DateTime DateTime::FromPosixTimeUtc(std::int64_t posixTime) {
  if (posixTime < 0) throw ArgumentOutOfRangeException(u"posixTime", u"< 0");
  std::int64_t ticks = 0;
  if (!CheckedMultiply(posixTime, TimeSpan::TicksPerSecond, &ticks) || !CheckedAdd(ticks, PosixEpochTicks, &ticks)) {
    ticks = MaxTicks + 1;
  }
  return DateTime(ticks);
}

DateTime DateTime::FromPosixTime(std::int64_t posixTime) { return FromPosixTimeUtc(posixTime).ToLocalTime(); }

std::int32_t DateTime::DatePart(Part which) const {
  const std::int64_t days = Ticks() / TimeSpan::TicksPerDay;
  const std::int64_t c400 = days / kDaysPer400Years;
  std::int64_t r = days % kDaysPer400Years;
  std::int64_t c100 = r / kDaysPer100Years;
  if (c100 == 4) c100 = 3;  // the last day of a 400-year cycle
  r -= c100 * kDaysPer100Years;
  const std::int64_t c4 = r / kDaysPer4Years;
  r %= kDaysPer4Years;
  std::int64_t c1 = r / kDaysPerYear;
  if (c1 == 4) c1 = 3;  // the last day of a leap year
  if (which == Part::Year) return static_cast<std::int32_t>(c400 * 400 + c100 * 100 + c4 * 4 + c1 + 1);
  r -= c1 * kDaysPerYear;
  if (which == Part::DayOfYear) return static_cast<std::int32_t>(r + 1);
  const bool leap = c1 == 3 && (c100 == 3 || c4 != 24);
  const std::int32_t* lengths = leap ? DaysPerMonthLeap : DaysPerMonth;
  std::int32_t month = 1;
  while (r >= lengths[month]) r -= lengths[month++];
  return static_cast<std::int32_t>(which == Part::Month ? month : r + 1);
}

std::int32_t DateTime::Year() const { return DatePart(Part::Year); }
std::int32_t DateTime::Month() const { return DatePart(Part::Month); }
std::int32_t DateTime::Day() const { return DatePart(Part::DayOfMonth); }
std::int32_t DateTime::DayOfYear() const { return DatePart(Part::DayOfYear); }

std::int32_t DateTime::DayOfWeek() const {
  // Day 0, 0001-01-01, is a Monday.
  return static_cast<std::int32_t>((Ticks() / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const { return DateTime(Year(), Month(), Day()); }

DateTime DateTime::ToLocalTime(std::int64_t offsetTicks) const {
  std::int64_t ticks = 0;
  if (!CheckedAdd(Ticks(), offsetTicks, &ticks)) ticks = offsetTicks < 0 ? MinTicks - 1 : MaxTicks + 1;
  return DateTime(ticks);
}

DateTime DateTime::ToUniversalTime(std::int64_t offsetTicks) const {
  std::int64_t ticks = 0;
  if (!CheckedSubtract(Ticks(), offsetTicks, &ticks)) ticks = offsetTicks > 0 ? MinTicks - 1 : MaxTicks + 1;
  return DateTime(ticks);
}

DateTime DateTime::ToLocalTime() const { return ToLocalTime(PlatformOffsetAt(Ticks())); }

DateTime DateTime::ToUniversalTime() const {
  // The zone's offset is defined on universal time: take a first guess from the
  // local value itself, then the offset in force at the universal time it gives,
  // which settles every instant except the hour a clock change repeats or skips.
  // A value built with a kind keeps its tick count untested and may sit at the
  // 64-bit edge; the checked step keeps the guess from wrapping.
  const std::int64_t guess = PlatformOffsetAt(Ticks());
  std::int64_t universal = 0;
  if (!CheckedSubtract(Ticks(), guess, &universal)) universal = Ticks();
  return ToUniversalTime(PlatformOffsetAt(universal));
}

std::int64_t DateTime::ToFileTimeUtc() const {
  if (Ticks() < FileTimeEpochTicks) throw ArgumentOutOfRangeException(u"file time is not valid");
  return Ticks() - FileTimeEpochTicks;
}

std::int64_t DateTime::ToFileTime() const { return ToUniversalTime().ToFileTimeUtc(); }

std::int64_t DateTime::ToPosixTimeUtc() const {
  if (Ticks() < PosixEpochTicks)
    throw ArgumentOutOfRangeException(u"Time is before POSIX epoch (Jan, 1 1970 00:00:00)");
  return (Ticks() - PosixEpochTicks) / TimeSpan::TicksPerSecond;
}

std::int64_t DateTime::ToPosixTime() const { return ToUniversalTime().ToPosixTimeUtc(); }

DateTime DateTime::AddTicks(std::int64_t value) const {
  std::int64_t ticks = 0;
  if (!CheckedAdd(Ticks(), value, &ticks) || !InRange(ticks)) throw ArgumentOutOfRangeException();
  return DateTime(ticks);
}

DateTime DateTime::AddMilliseconds(double value) const {
  std::int64_t ticks = 0;
  if (!DoubleToTicks(value * static_cast<double>(TimeSpan::TicksPerMillisecond), &ticks)) {
    throw ArgumentOutOfRangeException();
  }
  return AddTicks(ticks);
}

DateTime DateTime::AddRoundedMilliseconds(double value) const {
  std::int64_t unused = 0;
  if (!DoubleToTicks(value * static_cast<double>(TimeSpan::TicksPerMillisecond), &unused)) {
    throw ArgumentOutOfRangeException();
  }
  // |value| < 2^63 / 10000 here, so the whole milliseconds and their ticks fit.
  const auto milliseconds = static_cast<std::int64_t>(value > 0 ? value + 0.5 : value - 0.5);
  return AddTicks(milliseconds * TimeSpan::TicksPerMillisecond);
}

DateTime DateTime::AddSeconds(double value) const { return AddMilliseconds(value * 1000); }
DateTime DateTime::AddMinutes(double value) const { return AddMilliseconds(value * 60000); }
DateTime DateTime::AddHours(double value) const { return AddMilliseconds(value * 3600000); }
DateTime DateTime::AddDays(double value) const { return AddMilliseconds(RoundToDigits(value * 86400000, 0)); }

DateTime DateTime::AddMonthsWide(std::int64_t months) const {
  std::int64_t month = Month() + months % 12;
  std::int64_t year = Year() + months / 12;
  if (month < 1) {
    month += 12;
    --year;
  } else if (month > 12) {
    month -= 12;
    ++year;
  }
  if (year < 1 || year > 9999) throw ArgumentOutOfRangeException(kUnrepresentable);
  const auto y = static_cast<std::int32_t>(year);
  const auto m = static_cast<std::int32_t>(month);
  std::int32_t day = Day();
  const std::int32_t length = DaysInMonth(y, m);
  if (day > length) day = length;
  return DateTime(y, m, day).Add(TimeOfDay());
}

DateTime DateTime::AddMonths(std::int32_t months) const { return AddMonthsWide(months); }

// The month count is formed in 64 bits: a 32-bit product would wrap for large
// year counts and land on a wrong date inside the range instead of a refusal.
DateTime DateTime::AddYears(std::int32_t years) const { return AddMonthsWide(static_cast<std::int64_t>(years) * 12); }

DateTime DateTime::Add(const TimeSpan& ts) const { return AddTicks(ts.Ticks()); }

DateTime DateTime::Subtract(const TimeSpan& ts) const { return *this - ts; }

TimeSpan DateTime::Subtract(const DateTime& other) const { return *this - other; }

DateTime operator+(const DateTime& d, const TimeSpan& t) {
  return DateTime(TimeSpan(d.Ticks()) + t, DateTime::RangeTested{});
}

DateTime operator-(const DateTime& d, const TimeSpan& t) {
  return DateTime(TimeSpan(d.Ticks()) - t, DateTime::RangeTested{});
}

TimeSpan operator-(const DateTime& a, const DateTime& b) { return TimeSpan(a.Ticks()) - TimeSpan(b.Ticks()); }

}  // namespace quarn
