// DateTime: a point in time, counted in 100-nanosecond ticks since 0001-01-01
// 00:00:00 of the proleptic Gregorian calendar, with a kind tag.
//
// A plain value (kind, then ticks), copied field by field and never changed
// after construction; a failed operation leaves its operands unchanged. The
// valid range is MinValue (0 ticks) to MaxValue (9999-12-31 23:59:59.9999999),
// both included; every range-tested operation refuses a result outside it with
// ArgumentOutOfRangeException. The kind is stored and returned by Kind() and
// nothing else looks at it: conversions, arithmetic and comparisons ignore it,
// so converting a value to local time twice shifts it twice.
//
// Local time is the platform's current zone. Each conversion also has a form that
// takes the zone's offset (local = universal + offset, in ticks), which is the
// whole of the calendar work and touches neither the clock nor the zone.
#pragma once

#include <cstdint>

#include "io/TimeSpan.h"

namespace quarn {

enum class DateTimeKind : std::int32_t { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
 public:
  static constexpr std::int64_t MinTicks = 0;
  static constexpr std::int64_t MaxTicks = 3155378975999999999;
  // Ticks from 0001-01-01 to 1601-01-01, the origin of platform file times.
  static constexpr std::int64_t FileTimeEpochTicks = 504911232000000000;
  // Ticks from 0001-01-01 to 1970-01-01.
  static constexpr std::int64_t PosixEpochTicks = 621355968000000000;
  // Month lengths indexed 1 to 12 (index 0 is a filler).
  static constexpr std::int32_t DaysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static constexpr std::int32_t DaysPerMonthLeap[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

  static const DateTime MinValue;
  static const DateTime MaxValue;

  // The current universal time, kind Utc (the one value that carries Utc by itself).
  DateTime();
  // Range-tested: ArgumentOutOfRangeException, parameter "ticks", message
  // "Value <ticks> is outside the valid range [0,3155378975999999999].".
  explicit DateTime(std::int64_t ticks);
  // The kind must be 0, 1 or 2 (ArgumentException "Invalid DateTimeKind value.",
  // parameter "kind"); the tick count is stored untested.
  DateTime(std::int64_t ticks, DateTimeKind kind);
  // Calendar parts, tested in argument order: year 1..9999, month 1..12, day
  // 1..DaysInMonth, hour 0..23, minute and second 0..59, millisecond 0..999. A part
  // out of range throws ArgumentOutOfRangeException whose parameter name is
  // "Parameters describe an unrepresentable DateTime.".
  DateTime(std::int32_t year, std::int32_t month, std::int32_t day);
  DateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
           std::int32_t second);
  DateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
           std::int32_t second, std::int32_t millisecond);

  static DateTime Now();
  static DateTime UtcNow();
  static DateTime Today();  // today's date in local time, from one reading of the clock
  static bool IsLeapYear(std::int32_t year);
  // ArgumentOutOfRangeException (default message) for a month outside 1..12; the year is not tested.
  static std::int32_t DaysInMonth(std::int32_t year, std::int32_t month);
  static DateTime SpecifyKind(const DateTime& value, DateTimeKind kind);
  // File times count 100-nanosecond ticks from 1601-01-01 00:00 UTC. A negative
  // one throws ArgumentOutOfRangeException (parameter "fileTime", message "< 0").
  static DateTime FromFileTime(std::int64_t fileTime);  // converted to local time
  static DateTime FromFileTimeUtc(std::int64_t fileTime);
  // POSIX times count seconds from 1970-01-01 00:00 UTC. A negative one throws
  // ArgumentOutOfRangeException (parameter "posixTime", message "< 0").
  static DateTime FromPosixTime(std::int64_t posixTime);  // converted to local time
  static DateTime FromPosixTimeUtc(std::int64_t posixTime);

  std::int64_t Ticks() const { return ticks_.Ticks(); }
  DateTimeKind Kind() const { return kind_; }
  std::int32_t Year() const;
  std::int32_t Month() const;
  std::int32_t Day() const;
  std::int32_t DayOfYear() const;
  std::int32_t DayOfWeek() const;  // 0 Sunday .. 6 Saturday
  std::int32_t Hour() const { return ticks_.Hours(); }
  std::int32_t Minute() const { return ticks_.Minutes(); }
  std::int32_t Second() const { return ticks_.Seconds(); }
  std::int32_t Millisecond() const { return ticks_.Milliseconds(); }
  TimeSpan TimeOfDay() const { return TimeSpan(Ticks() % TimeSpan::TicksPerDay); }
  DateTime Date() const;  // midnight of the same day

  // The value taken as universal (local) time and shifted into local (universal)
  // time by the platform's current zone, with the zone's rules in force at that
  // time. A result outside the range is refused with the range message.
  DateTime ToLocalTime() const;
  DateTime ToUniversalTime() const;
  // The same with the zone's offset given: the value plus (minus) `offsetTicks`.
  DateTime ToLocalTime(std::int64_t offsetTicks) const;
  DateTime ToUniversalTime(std::int64_t offsetTicks) const;

  // ArgumentOutOfRangeException with parameter name "file time is not valid"
  // for a (universal) value before 1601-01-01.
  std::int64_t ToFileTime() const;  // the value is local time
  std::int64_t ToFileTimeUtc() const;
  // ArgumentOutOfRangeException with parameter name "Time is before POSIX epoch
  // (Jan, 1 1970 00:00:00)" for a (universal) value before 1970; the sub-second
  // part is dropped.
  std::int64_t ToPosixTime() const;  // the value is local time
  std::int64_t ToPosixTimeUtc() const;

  // Every add operation refuses a result outside the range with
  // ArgumentOutOfRangeException and its default message; NaN is refused likewise.
  DateTime AddTicks(std::int64_t value) const;
  // The tick count `value * 10000` truncated toward zero: AddMilliseconds(1.99999) adds 19999 ticks.
  DateTime AddMilliseconds(double value) const;
  // Whole milliseconds, halves away from zero: AddRoundedMilliseconds(1.5) adds 2 ms.
  DateTime AddRoundedMilliseconds(double value) const;
  DateTime AddSeconds(double value) const;
  DateTime AddMinutes(double value) const;
  DateTime AddHours(double value) const;
  // Rounded to the millisecond first: AddDays(0.5) adds exactly 12 hours.
  DateTime AddDays(double value) const;
  // Same day of the month, clamped to the length of the target month; the time of
  // day is kept. A year outside 1..9999 is refused as the calendar constructor does.
  DateTime AddMonths(std::int32_t months) const;
  DateTime AddYears(std::int32_t years) const;
  DateTime Add(const TimeSpan& ts) const;
  // OverflowException when the tick arithmetic leaves 64 bits, else range-tested.
  DateTime Subtract(const TimeSpan& ts) const;
  TimeSpan Subtract(const DateTime& other) const;

 private:
  struct RangeTested {};
  struct Untested {};
  // The constructors behind the operators and the constants: with RangeTested a
  // value outside the range is refused with ArgumentOutOfRangeException's default message.
  DateTime(const TimeSpan& ticks, RangeTested);
  constexpr DateTime(const TimeSpan& ticks, Untested) : kind_(DateTimeKind::Unspecified), ticks_(ticks) {}

  enum class Part { DayOfMonth = 0, DayOfYear = 1, Month = 2, Year = 3 };
  std::int32_t DatePart(Part which) const;
  DateTime AddMonthsWide(std::int64_t months) const;

  static std::int64_t CurrentUtcTicks();

  friend DateTime operator+(const DateTime& d, const TimeSpan& t);
  friend DateTime operator-(const DateTime& d, const TimeSpan& t);

  DateTimeKind kind_ = DateTimeKind::Unspecified;
  TimeSpan ticks_;
};

inline constexpr DateTime DateTime::MinValue{TimeSpan(DateTime::MinTicks), DateTime::Untested{}};
inline constexpr DateTime DateTime::MaxValue{TimeSpan(DateTime::MaxTicks), DateTime::Untested{}};

// OverflowException when the tick arithmetic leaves 64 bits; else range-tested
// with ArgumentOutOfRangeException's default message.
DateTime operator+(const DateTime& d, const TimeSpan& t);
DateTime operator-(const DateTime& d, const TimeSpan& t);
TimeSpan operator-(const DateTime& a, const DateTime& b);

// Comparisons look at the tick counts only, never at the kind.
inline bool operator==(const DateTime& a, const DateTime& b) { return a.Ticks() == b.Ticks(); }
inline bool operator!=(const DateTime& a, const DateTime& b) { return a.Ticks() != b.Ticks(); }
inline bool operator<(const DateTime& a, const DateTime& b) { return a.Ticks() < b.Ticks(); }
inline bool operator<=(const DateTime& a, const DateTime& b) { return a.Ticks() <= b.Ticks(); }
inline bool operator>(const DateTime& a, const DateTime& b) { return a.Ticks() > b.Ticks(); }
inline bool operator>=(const DateTime& a, const DateTime& b) { return a.Ticks() >= b.Ticks(); }

}  // namespace quarn
