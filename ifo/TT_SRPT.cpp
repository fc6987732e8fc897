#include "ifo/TT_SRPT.h"

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<TT_SRPT> ReadTT_SRPT(IfoReader& in, std::uint32_t sector) {
  auto table = std::make_unique<TT_SRPT>();
  in.Seek(static_cast<std::uint64_t>(sector) * quarn::burner::kSectorSize);
  in.ReadItem(table->header);
  const std::uint16_t titleCount = FromBigEndian16(table->header.title_count);
  for (std::uint16_t i = 0; i < titleCount; ++i) {
    TitleEntry entry{};
    in.ReadItem(entry);
    table->titles.push_back(entry);
  }

  // Title numbers run from 1 to 99 on a disc.
  RequireValue(titleCount != 0);
  RequireValue(titleCount < 100);
  // The header and every entry lie within the table's last_byte + 1 bytes.
  const auto entryRoom = static_cast<std::int32_t>(FromBigEndian32(table->header.last_byte) - 7u);
  RequireValue(entryRoom >= 12 * static_cast<std::int32_t>(titleCount));

  for (const TitleEntry& title : table->titles) {
    // A title has 1 to 9 camera angles.
    RequireValue(title.angle_count[0] != 0 && title.angle_count[0] < 10);
    // At most 999 chapters per title.
    RequireValue(FromBigEndian16(title.chapter_count) < 1000);
    // Title sets are numbered 1 to 99, and so are the titles within one.
    RequireValue(title.title_set_number[0] != 0 && title.title_set_number[0] < 100);
    RequireValue(title.title_set_title_number[0] != 0 && title.title_set_title_number[0] < 100);
  }
  return table;
}
