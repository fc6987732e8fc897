// The exported copy assignments of the kit's shared records: each copies the
// members in order and nothing else.
#include "quarn/burner/SharedRecords.h"

#include "quarn/burner/Library.h"

namespace quarn::burner {

LBA& LBA::operator=(const LBA& other) {
  value0 = other.value0;
  value1 = other.value1;
  value2 = other.value2;
  return *this;
}

MSF& MSF::operator=(const MSF& other) {
  value0 = other.value0;
  value1 = other.value1;
  value2 = other.value2;
  return *this;
}

TOCTRACK& TOCTRACK::operator=(const TOCTRACK& other) {
  value0 = other.value0;
  value1 = other.value1;
  return *this;
}

RAWTOCTRACK& RAWTOCTRACK::operator=(const RAWTOCTRACK& other) {
  value0 = other.value0;
  value1 = other.value1;
  value2 = other.value2;
  value3 = other.value3;
  return *this;
}

READTRACKINFO& READTRACKINFO::operator=(const READTRACKINFO& other) {
  if (this != &other) {
    for (int i = 0; i < 5; ++i) values[i] = other.values[i];
  }
  return *this;
}

READTRACKINFOEX& READTRACKINFOEX::operator=(const READTRACKINFOEX& other) {
  if (this != &other) {
    for (int i = 0; i < 10; ++i) values[i] = other.values[i];
  }
  return *this;
}

Library& Library::operator=(const Library&) { return *this; }

}  // namespace quarn::burner
