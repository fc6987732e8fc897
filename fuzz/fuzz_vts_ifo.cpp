// libFuzzer target: VTS_nn_0.IFO bytes through the title set reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzNode.h"
#include "ifo/VTSIfoFileImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzNode node(data, size);
  VTSIfoFileImpl reader;
  // A stream-backed node always opens; the bytes decide only the parse.
  FuzzRequire(reader.OpenDataFile(node.get()));
  RequireReaderState(reader);
  // The menu's program chains are read aside: whatever they hold, the parse's
  // state stays, and a failed parse has no table to read.
  std::unique_ptr<PGCI_UT> chains;
  const bool chainsRead = reader.ReadMenuProgramChains(&chains);
  FuzzRequire(reader.IsValid() || !chainsRead);
  RequireReaderState(reader);
  reader.Close();
  RequireClosedState(reader);
  return 0;
}
