// Decoding of the big-endian numbers of the DVD-Video information files.
//
// Every multi-byte number in an IFO file is stored most significant byte first,
// and the parsed tables keep the file's bytes as they are. These two helpers are
// the one way to read such a field: they take the field's bytes (a 2- or 4-byte
// array of a table struct, so a field of the wrong width does not compile) and
// return its value. Pure functions, no state.
//   FromBigEndian16({0x01, 0x02})             => 0x0102
//   FromBigEndian32({0x00, 0x00, 0x08, 0x00}) => 2048
#pragma once

#include <cstdint>

inline std::uint16_t FromBigEndian16(const std::uint8_t (&field)[2]) {
  return static_cast<std::uint16_t>((field[0] << 8) | field[1]);
}

inline std::uint32_t FromBigEndian32(const std::uint8_t (&field)[4]) {
  return (static_cast<std::uint32_t>(field[0]) << 24) | (static_cast<std::uint32_t>(field[1]) << 16) |
         (static_cast<std::uint32_t>(field[2]) << 8) | static_cast<std::uint32_t>(field[3]);
}
