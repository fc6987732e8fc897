#include "ifo/C_ADT.h"

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<C_ADT> ReadC_ADT(IfoReader& in, std::uint32_t sector) {
  auto table = std::make_unique<C_ADT>();
  in.Seek(static_cast<std::uint64_t>(sector) * quarn::burner::kSectorSize);
  in.ReadItem(table->header);
  // The count of entries read is vob_count, not what last_byte would give.
  const std::uint16_t count = FromBigEndian16(table->header.vob_count);
  in.ReadItems(table->cells, count);
  return table;
}

std::unique_ptr<C_ADT> ReadAllCellAddresses(IfoReader& in, std::uint32_t sector) {
  auto table = std::make_unique<C_ADT>();
  in.Seek(static_cast<std::uint64_t>(sector) * quarn::burner::kSectorSize);
  in.ReadItem(table->header);
  const std::uint32_t last = FromBigEndian32(table->header.last_byte);
  const std::uint32_t count =
      last >= sizeof(C_ADT_Header) ? (last + 1 - sizeof(C_ADT_Header)) / sizeof(CellAddress) : 0;
  in.ReadItems(table->cells, count);
  return table;
}
