#include "io/TimeSpan.h"

#include "io/Exception.h"
#include "io/NumericUtil.h"

namespace quarn {

namespace {

[[noreturn]] void ThrowPartsOutOfRange() {
  throw ArgumentOutOfRangeException(u"The timespan is too big or too small.");
}

}  // namespace

std::int64_t TimeSpan::TicksFromParts(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                                      std::int32_t milliseconds) {
  // The time of day is summed in 64 bits: a 32-bit sum would wrap for large
  // hour or minute counts and hand back a wrong span instead of a refusal.
  // |hours * 3600 + minutes * 60 + seconds| stays below 2^43, so this cannot overflow.
  const std::int64_t wholeSeconds =
      static_cast<std::int64_t>(hours) * 3600 + static_cast<std::int64_t>(minutes) * 60 + seconds;
  std::int64_t ticks = 0;
  if (!CheckedMultiply(wholeSeconds * 1000 + milliseconds, TicksPerMillisecond, &ticks)) ThrowPartsOutOfRange();
  // A day count whose product with TicksPerDay has no 64-bit form is refused
  // outright, whatever the sign of the rest.
  std::int64_t dayTicks = 0;
  if (!CheckedMultiply(days, TicksPerDay, &dayTicks)) ThrowPartsOutOfRange();
  if (!CheckedAdd(ticks, dayTicks, &ticks)) ThrowPartsOutOfRange();
  return ticks;
}

TimeSpan::TimeSpan(std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
    : ticks_(TicksFromParts(0, hours, minutes, seconds, 0)) {}

TimeSpan::TimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
    : ticks_(TicksFromParts(days, hours, minutes, seconds, 0)) {}

TimeSpan::TimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                   std::int32_t milliseconds)
    : ticks_(TicksFromParts(days, hours, minutes, seconds, milliseconds)) {}

TimeSpan TimeSpan::Add(const TimeSpan& ts) const {
  std::int64_t sum = 0;
  if (!CheckedAdd(ticks_, ts.ticks_, &sum)) throw OverflowException(u"Resulting timespan is too big.");
  return TimeSpan(sum);
}

TimeSpan TimeSpan::Subtract(const TimeSpan& ts) const {
  std::int64_t difference = 0;
  if (!CheckedSubtract(ticks_, ts.ticks_, &difference)) throw OverflowException(u"Resulting timespan is too big.");
  return TimeSpan(difference);
}

TimeSpan TimeSpan::Negate() const {
  if (ticks_ == MinValue.ticks_) throw OverflowException(u"This TimeSpan value is MinValue and cannot be negated.");
  return TimeSpan(-ticks_);
}

}  // namespace quarn
