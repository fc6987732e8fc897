// A data-disc node of source kind 1 whose stream serves the fuzzer's bytes, and
// the state check shared by the reader targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

class FuzzNode {
 public:
  FuzzNode(const std::uint8_t* data, std::size_t size);
  quarn::burner::IDataFile* get() const { return node_.get(); }

 private:
  quarn::Ref<quarn::burner::IDataFile> node_;
};

// Stops the run (a crash the fuzzer reports) when `holds` is false.
void FuzzRequire(bool holds);

// The reader is in one of its three states: open with a record and no flag, or
// open without a record and with exactly one error flag.
template <typename Reader>
void RequireReaderState(const Reader& reader) {
  FuzzRequire(reader.IsOpen());
  FuzzRequire(reader.HasSizeError() + reader.HasValueError() <= 1);
  FuzzRequire(reader.IsValid() == (reader.GetInfo() != nullptr));
  FuzzRequire(reader.IsValid() == (!reader.HasSizeError() && !reader.HasValueError()));
  FuzzRequire(reader.GetParseCost().spent <= reader.GetParseCost().budget);
}

template <typename Reader>
void RequireClosedState(const Reader& reader) {
  FuzzRequire(!reader.IsOpen() && reader.IsValid() && reader.GetInfo() == nullptr);
  FuzzRequire(!reader.HasSizeError() && !reader.HasValueError());
}
