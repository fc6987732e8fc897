#include "ifo/VTS_ATRT.h"

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<VTS_ATRT> ReadVTS_ATRT(IfoReader& in, std::uint32_t sector) {
  auto table = std::make_unique<VTS_ATRT>();
  const std::uint64_t start = static_cast<std::uint64_t>(sector) * quarn::burner::kSectorSize;
  in.Seek(start);
  in.ReadItem(table->header);
  const std::uint16_t titleSetCount = FromBigEndian16(table->header.title_set_count);
  // Title sets are numbered 1 to 99; a table without any is accepted.
  RequireValue(titleSetCount < 100);

  for (std::uint16_t i = 0; i < titleSetCount; ++i) {
    VTS_ATR_Offset offset{};
    in.ReadItem(offset);
    table->vts_atr_offsets.push_back(offset);
  }
  for (const VTS_ATR_Offset& offset : table->vts_atr_offsets) {
    in.Seek(start + FromBigEndian32(offset.offset));
    VTS_ATR record{};
    in.ReadItem(record);
    table->records.push_back(record);
  }
  return table;
}
