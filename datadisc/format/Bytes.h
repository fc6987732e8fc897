// Little helpers that store numbers into descriptor buffers in the byte orders
// the disc formats use: little-endian (UDF), big-endian and "both-endian" (ISO
// 9660 stores many numbers twice, first little-endian, then big-endian, so that
// either kind of machine can read them without swapping).
//
// Every function writes exactly the bytes it names at `p` and nothing else.
#pragma once

#include <cstdint>

namespace quarn::datadisc {

inline void Put16LE(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32LE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put64LE(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put16BE(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void Put32BE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}
// 4 bytes: little-endian then big-endian copy.
inline void PutBoth16(std::uint8_t* p, std::uint16_t v) {
  Put16LE(p, v);
  Put16BE(p + 2, v);
}
// 8 bytes: little-endian then big-endian copy.
inline void PutBoth32(std::uint8_t* p, std::uint32_t v) {
  Put32LE(p, v);
  Put32BE(p + 4, v);
}

inline std::uint16_t Get16LE(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Get64LE(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Get32LE(p)) | (static_cast<std::uint64_t>(Get32LE(p + 4)) << 32);
}
inline std::uint32_t Get32BE(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// A UTC time split into calendar fields (proleptic Gregorian calendar), as the
// recording dates of both file systems store it.
struct CivilTime {
  int year, month, day, hour, minute, second;
};
inline CivilTime ToCivil(std::int64_t secondsSinceEpoch) {
  std::int64_t days = secondsSinceEpoch / 86400;
  std::int64_t rest = secondsSinceEpoch % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to year/month/day by eras of 400 years (146097 days).
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return CivilTime{
      year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

// The inverse of ToCivil for fields already in range: seconds since 1970 UTC.
inline std::int64_t FromCivil(const CivilTime& t) {
  const std::int64_t year = t.year - (t.month <= 2 ? 1 : 0);
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace quarn::datadisc
