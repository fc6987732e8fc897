#include "ifo/VOBU_ADMAP.h"

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<VOBU_ADMAP> ReadVOBU_ADMAP(IfoReader& in, std::uint32_t sector) {
  auto map = std::make_unique<VOBU_ADMAP>();
  in.Seek(static_cast<std::uint64_t>(sector) * quarn::burner::kSectorSize);
  in.ReadItem(map->last_byte);
  // The map is its 4-byte header and whole 4-byte entries: last_byte is 3 more
  // than a multiple of 4 (unsigned, so 0, 1 and 2 are refused too).
  const std::uint32_t entryBytes = FromBigEndian32(map->last_byte) - 3u;
  RequireValue(entryBytes % 4 == 0);
  // The largest table of a title set, none of its entries examined: one read.
  in.ReadItems(map->entries, entryBytes / 4);
  return map;
}
