// TimeSpan: a signed duration counted in 100-nanosecond ticks.
//
// A plain value: one signed 64-bit tick count, copied and compared as such.
// Construction from parts and the arithmetic refuse results outside the 64-bit
// range with an exception instead of wrapping; a failed operation leaves its
// operands unchanged. Field accessors divide with truncation toward zero, so a
// negative span has negative or zero fields.
#pragma once

#include <cstdint>

namespace quarn {

class TimeSpan {
 public:
  static constexpr std::int64_t TicksPerMillisecond = 10000;
  static constexpr std::int64_t TicksPerSecond = 10000000;
  static constexpr std::int64_t TicksPerMinute = 600000000;
  static constexpr std::int64_t TicksPerHour = 36000000000;
  static constexpr std::int64_t TicksPerDay = 864000000000;

  static const TimeSpan MaxValue;  // 9223372036854775807 ticks
  static const TimeSpan MinValue;  // -9223372036854775808 ticks
  static const TimeSpan Zero;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
  // The part constructors throw ArgumentOutOfRangeException (parameter name
  // "The timespan is too big or too small.") when the total does not fit.
  TimeSpan(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);
  TimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds);
  TimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
           std::int32_t milliseconds);

  // The tick count of the parts. Every combination whose exact total fits in a
  // signed 64-bit count is accepted, every other one refused with the exception
  // above: the parts are summed without any intermediate wrap.
  //   TicksFromParts(1, 2, 3, 4, 5) => 937840050000
  static std::int64_t TicksFromParts(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                                     std::int32_t milliseconds);

  constexpr std::int64_t Ticks() const { return ticks_; }
  std::int32_t Days() const { return static_cast<std::int32_t>(ticks_ / TicksPerDay); }
  std::int32_t Hours() const { return static_cast<std::int32_t>((ticks_ % TicksPerDay) / TicksPerHour); }
  std::int32_t Minutes() const { return static_cast<std::int32_t>((ticks_ % TicksPerHour) / TicksPerMinute); }
  std::int32_t Seconds() const { return static_cast<std::int32_t>((ticks_ % TicksPerMinute) / TicksPerSecond); }
  std::int32_t Milliseconds() const {
    return static_cast<std::int32_t>((ticks_ % TicksPerSecond) / TicksPerMillisecond);
  }

  double TotalDays() const { return static_cast<double>(ticks_) / 864000000000.0; }
  double TotalHours() const { return static_cast<double>(ticks_) / 36000000000.0; }
  double TotalMinutes() const { return static_cast<double>(ticks_) / 600000000.0; }
  double TotalSeconds() const { return static_cast<double>(ticks_) / 10000000.0; }
  double TotalMilliseconds() const { return static_cast<double>(ticks_) / 10000.0; }

  // Throw OverflowException("Resulting timespan is too big.") when the result
  // does not fit in 64 bits.
  TimeSpan Add(const TimeSpan& ts) const;
  TimeSpan Subtract(const TimeSpan& ts) const;
  // Throws OverflowException("This TimeSpan value is MinValue and cannot be
  // negated.") for MinValue, whose negation has no 64-bit form.
  TimeSpan Negate() const;

 private:
  std::int64_t ticks_ = 0;
};

inline constexpr TimeSpan TimeSpan::MaxValue{INT64_MAX};
inline constexpr TimeSpan TimeSpan::MinValue{INT64_MIN};
inline constexpr TimeSpan TimeSpan::Zero{0};

inline TimeSpan operator+(const TimeSpan& a, const TimeSpan& b) { return a.Add(b); }
inline TimeSpan operator-(const TimeSpan& a, const TimeSpan& b) { return a.Subtract(b); }
inline TimeSpan operator-(const TimeSpan& a) { return a.Negate(); }
inline TimeSpan operator+(const TimeSpan& a) { return a; }

constexpr bool operator==(const TimeSpan& a, const TimeSpan& b) { return a.Ticks() == b.Ticks(); }
constexpr bool operator!=(const TimeSpan& a, const TimeSpan& b) { return a.Ticks() != b.Ticks(); }
constexpr bool operator<(const TimeSpan& a, const TimeSpan& b) { return a.Ticks() < b.Ticks(); }
constexpr bool operator<=(const TimeSpan& a, const TimeSpan& b) { return a.Ticks() <= b.Ticks(); }
constexpr bool operator>(const TimeSpan& a, const TimeSpan& b) { return a.Ticks() > b.Ticks(); }
constexpr bool operator>=(const TimeSpan& a, const TimeSpan& b) { return a.Ticks() >= b.Ticks(); }

}  // namespace quarn
