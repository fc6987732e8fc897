// 32-bit signed arithmetic of the layout, wrapping in two's complement.
//
// The information files hold unsigned 32-bit sector fields, and the layout
// works in 32-bit signed numbers; a hostile field must neither crash the
// layout nor make it undefined, so every sum is formed in 64 bits and wrapped.
#pragma once

#include <cstdint>

#include "ifo/BigEndian.h"

inline std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}
inline std::int32_t Add32(std::int32_t a, std::int32_t b) { return Wrap32(std::int64_t{a} + b); }
inline std::int32_t Sub32(std::int32_t a, std::int32_t b) { return Wrap32(std::int64_t{a} - b); }
inline std::int32_t Mul32(std::int32_t a, std::int32_t b) { return Wrap32(std::int64_t{a} * b); }
// A 32-bit big-endian field taken as a signed number.
inline std::int32_t Signed32(const std::uint8_t (&field)[4]) { return Wrap32(FromBigEndian32(field)); }
