#include "ifo/VTS_PTT_SRPT.h"

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<VTS_PTT_SRPT> ReadVTS_PTT_SRPT(IfoReader& in, std::uint32_t sector) {
  auto table = std::make_unique<VTS_PTT_SRPT>();
  in.Seek(static_cast<std::uint64_t>(sector) * quarn::burner::kSectorSize);
  in.ReadItem(table->header);
  const std::uint16_t titleCount = FromBigEndian16(table->header.title_count);
  // Titles of a title set are numbered 1 to 99.
  RequireValue(titleCount != 0);
  RequireValue(titleCount < 100);

  for (std::uint16_t i = 0; i < titleCount; ++i) {
    PTT_Title title;
    in.ReadItem(title.ptt_offset);
    table->titles.push_back(std::move(title));
  }

  const std::uint32_t lastByte = FromBigEndian32(table->header.last_byte);
  for (std::size_t j = 0; j < table->titles.size(); ++j) {
    PTT_Title& title = table->titles[j];
    const std::uint32_t offset = FromBigEndian32(title.ptt_offset);
    // Unsigned 32-bit on purpose: offsets that decrease give a huge length, and
    // the reads then run into the end of the file (a size error) or a refused entry.
    const std::uint32_t length = j + 1 < table->titles.size()
                                     ? FromBigEndian32(table->titles[j + 1].ptt_offset) - offset
                                     : lastByte - offset + 1u;
    if (length == 0) continue;
    // A title's list is a whole number of 4-byte entries.
    RequireValue(length % 4 == 0);
    for (std::uint32_t k = 0; k < length / 4; ++k) {
      PTT_Entry entry{};
      in.ReadItem(entry);
      title.entries.push_back(entry);
      // Program chains and programs are numbered from 1.
      RequireValue(FromBigEndian16(entry.pgc_number) != 0);
      RequireValue(entry.program_number[1] != 0);
    }
  }
  return table;
}
