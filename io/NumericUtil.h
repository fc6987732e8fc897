// Small numeric helpers of the support layer: checked 64-bit arithmetic, a
// checked absolute value and decimal rounding with halves away from zero.
//
// All functions are pure. The checked forms report overflow through their
// result instead of wrapping, so callers can turn it into their own exception.
#pragma once

#include <cstdint>

namespace quarn {

// a + b into *sum; false (and *sum untouched) when it does not fit in 64 bits.
bool CheckedAdd(std::int64_t a, std::int64_t b, std::int64_t* sum);
// a - b into *difference; false (and *difference untouched) when it does not fit.
bool CheckedSubtract(std::int64_t a, std::int64_t b, std::int64_t* difference);
// a * b into *product; false (and *product untouched) when it does not fit.
bool CheckedMultiply(std::int64_t a, std::int64_t b, std::int64_t* product);

// |value|. Throws OverflowException("Value is too small.") for -2147483648,
// whose magnitude has no 32-bit form.
std::int32_t Abs(std::int32_t value);

// `value` rounded to `digits` decimals, halves away from zero:
//   RoundToDigits(2.5, 0) => 3, RoundToDigits(-2.5, 0) => -3, RoundToDigits(1.25, 1) => 1.3
// Works by scaling to one digit more, adding or subtracting 5 and truncating, so
// the result carries the binary error of the scaling (as any decimal rounding of
// a double does). Infinities and NaN come back as they are.
double RoundToDigits(double value, std::int32_t digits);
// The same steps in single precision throughout.
float RoundToDigits(float value, std::int32_t digits);

}  // namespace quarn
