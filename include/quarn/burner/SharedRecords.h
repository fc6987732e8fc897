// Plain records that every library of the disc-authoring kit declares alike.
//
// This library does not use them; it exports their copy assignments so that a
// program linked against it finds them. Each assignment copies the members in
// order, as a compiler-made one does, and returns *this. Only the widths and the
// order of the members are fixed here; the members are named by position.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"

namespace quarn::burner {

struct LBA {
  std::int32_t value0;
  std::int32_t value1;
  std::int32_t value2;
  LBA() = default;
  LBA(const LBA& other) = default;
  QUARN_VIDEODVD_API LBA& operator=(const LBA& other);
};

struct MSF {
  std::int32_t value0;
  std::int32_t value1;
  std::int32_t value2;
  MSF() = default;
  MSF(const MSF& other) = default;
  QUARN_VIDEODVD_API MSF& operator=(const MSF& other);
};

struct TOCTRACK {
  std::int32_t value0;
  std::int32_t value1;
  TOCTRACK() = default;
  TOCTRACK(const TOCTRACK& other) = default;
  QUARN_VIDEODVD_API TOCTRACK& operator=(const TOCTRACK& other);
};

struct RAWTOCTRACK {
  std::int32_t value0;
  std::int32_t value1;
  std::int16_t value2;
  std::int8_t value3;
  RAWTOCTRACK() = default;
  RAWTOCTRACK(const RAWTOCTRACK& other) = default;
  QUARN_VIDEODVD_API RAWTOCTRACK& operator=(const RAWTOCTRACK& other);
};

struct READTRACKINFO {
  std::int32_t values[5];
  READTRACKINFO() = default;
  READTRACKINFO(const READTRACKINFO& other) = default;
  QUARN_VIDEODVD_API READTRACKINFO& operator=(const READTRACKINFO& other);
};

struct READTRACKINFOEX {
  std::int32_t values[10];
  READTRACKINFOEX() = default;
  READTRACKINFOEX(const READTRACKINFOEX& other) = default;
  QUARN_VIDEODVD_API READTRACKINFOEX& operator=(const READTRACKINFOEX& other);
};

}  // namespace quarn::burner
