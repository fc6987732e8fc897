/*
 * Compares the operands with the 64-bit limits before computing, because signed overflow is
 * undefined behaviour in C++ and cannot be detected afterwards. Rounding is separate: one template
 * serves the double and the float overload, each in its own precision.
 */
#include "io/NumericUtil.h"

#include <cmath>
#include <limits>

#include "io/Exception.h"

namespace quarn {

namespace {
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
}  // namespace

bool CheckedAdd(std::int64_t a, std::int64_t b, std::int64_t* sum) {
  if ((b > 0 && a > kMax64 - b) || (b < 0 && a < kMin64 - b)) return false;
  *sum = a + b;
  return true;
}

bool CheckedSubtract(std::int64_t a, std::int64_t b, std::int64_t* difference) {
  // For b = kMin64 the bound kMax64 + b is -1, so a = 0 is refused, and b is not negated, which
  // would overflow.
  if ((b < 0 && a > kMax64 + b) || (b > 0 && a < kMin64 + b)) return false;
  *difference = a - b;
  return true;
}

bool CheckedMultiply(std::int64_t a, std::int64_t b, std::int64_t* product) {
  if (a == 0 || b == 0) {
    *product = 0;
    return true;
  }
  // Each sign combination is bounded by a division that cannot itself overflow.
  if (a > 0) {
    if (b > 0 ? a > kMax64 / b : b < kMin64 / a) return false;
  } else {
    // Two negatives: kMin64 is ruled out first, since negating it would overflow.
    if (b > 0 ? a < kMin64 / b : (a < -kMax64 || b < -kMax64 || -a > kMax64 / -b)) return false;
  }
  *product = a * b;
  return true;
}

std::int32_t Abs(std::int32_t value) {
  if (value == std::numeric_limits<std::int32_t>::min()) throw OverflowException(u"Value is too small.");
  return value < 0 ? -value : value;
}

namespace {
template <typename Real>
Real RoundHalfAwayFromZero(Real value, std::int32_t digits) {
  const Real ten = 10;
  const Real scale = std::pow(ten, static_cast<Real>(digits) + 1);
  Real t = value * scale;
  // For 1.25 and one digit: 125 + 5 = 130, then 13 after the division, giving 1.3.
  t = value < 0 ? t - 5 : t + 5;
  t /= ten;
  return std::trunc(t) / std::pow(ten, static_cast<Real>(digits));
}
}  // namespace

double RoundToDigits(double value, std::int32_t digits) { return RoundHalfAwayFromZero<double>(value, digits); }

float RoundToDigits(float value, std::int32_t digits) { return RoundHalfAwayFromZero<float>(value, digits); }

}  // namespace quarn
