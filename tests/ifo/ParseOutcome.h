// Parses information-file bytes with the real readers, through a stream-backed
// node, and reports the reader's state in one value that a table test can compare.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "ifo/VMGMIfoFileImpl.h"
#include "ifo/VTSIfoFileImpl.h"
#include "support/IfoBuilder.h"

namespace ifotest {

enum class Result { Valid, SizeError, ValueError };

inline const char* Name(Result r) {
  switch (r) {
    case Result::Valid:
      return "valid";
    case Result::SizeError:
      return "size error";
    case Result::ValueError:
      return "value error";
  }
  return "?";
}

// The state of a reader after OpenDataFile. `consistent` holds when the reader is
// in one of its three states: open with a record and no flag, or open without a
// record and with exactly one error flag.
struct Outcome {
  bool opened = false;
  Result result = Result::Valid;
  bool titleSearch = false;
  bool consistent = false;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << (o.opened ? "opened, " : "not opened, ") << Name(o.result) << (o.titleSearch ? ", title search" : "")
             << (o.consistent ? "" : ", INCONSISTENT");
}

template <typename Reader>
Outcome Describe(const Reader& reader, bool opened) {
  Outcome o;
  o.opened = opened;
  o.result = reader.HasSizeError() ? Result::SizeError : reader.HasValueError() ? Result::ValueError : Result::Valid;
  const bool oneFlag = reader.HasSizeError() != reader.HasValueError();
  o.consistent = reader.IsOpen() &&
                 (reader.IsValid() ? (reader.GetInfo() != nullptr && !reader.HasSizeError() && !reader.HasValueError())
                                   : (reader.GetInfo() == nullptr && oneFlag));
  return o;
}

inline Outcome ParseVmg(const std::string& bytes) {
  auto node = testsupport::MakeStreamNode(bytes);
  VMGMIfoFileImpl reader;
  const bool opened = reader.OpenDataFile(node->node.get());
  Outcome o = Describe(reader, opened);
  o.titleSearch = reader.HasTitleSearchError();
  return o;
}

inline Outcome ParseVts(const std::string& bytes) {
  auto node = testsupport::MakeStreamNode(bytes);
  VTSIfoFileImpl reader;
  return Describe(reader, reader.OpenDataFile(node->node.get()));
}

// A test name made of a case's `name` field, for table tests.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name + "_" + std::to_string(info.index);
}

}  // namespace ifotest
