// libFuzzer target: VIDEO_TS.IFO bytes through the video manager reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzNode.h"
#include "ifo/VMGMIfoFileImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzNode node(data, size);
  VMGMIfoFileImpl reader;
  // A stream-backed node always opens; the bytes decide only the parse.
  FuzzRequire(reader.OpenDataFile(node.get()));
  RequireReaderState(reader);
  // The menu's program chains are read aside: whatever they hold, the parse's
  // state stays, and a failed parse has no table to read.
  std::unique_ptr<PGCI_UT> chains;
  const bool chainsRead = reader.ReadMenuProgramChains(&chains);
  FuzzRequire(reader.IsValid() || !chainsRead);
  RequireReaderState(reader);
  // The title-search flag only ever accompanies a failure.
  FuzzRequire(!reader.HasTitleSearchError() || !reader.IsValid());
  reader.Close();
  RequireClosedState(reader);
  FuzzRequire(!reader.HasTitleSearchError());
  return 0;
}
