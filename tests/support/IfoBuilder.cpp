#include "support/IfoBuilder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "quarn/burner/Library.h"
#include "quarn/burner/Sector.h"

namespace testsupport {

namespace {

constexpr std::size_t kSector = quarn::burner::kSectorSize;

std::size_t SectorsFor(std::size_t bytes) { return (bytes + kSector - 1) / kSector; }

void Put8(std::string& bytes, std::size_t offset, std::uint8_t value) {
  if (bytes.size() < offset + 1) bytes.resize(offset + 1, '\0');
  bytes[offset] = static_cast<char>(value);
}

void PutText(std::string& bytes, std::size_t offset, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) Put8(bytes, offset + i, i < text.size() ? text[i] : 0);
}

// Appends `table` at the next sector boundary of `file` and returns that sector.
std::uint32_t PlaceTable(std::string& file, const std::string& table) {
  const std::size_t sector = SectorsFor(file.size());
  file.resize(sector * kSector, '\0');
  file += table;
  return static_cast<std::uint32_t>(sector);
}

std::string TitleSearchTable(const VmgIfoBuilder& b) {
  std::string t;
  PutBE16(t, 0, b.titleCount.value_or(static_cast<std::uint16_t>(b.titles.size())));
  PutBE32(t, 4, b.ttSrptLastByte.value_or(static_cast<std::uint32_t>(7 + 12 * b.titles.size())));
  std::size_t at = 8;
  for (const VmgTitle& title : b.titles) {
    Put8(t, at + 0, title.playbackType);
    Put8(t, at + 1, title.angleCount);
    PutBE16(t, at + 2, title.chapterCount);
    PutBE16(t, at + 4, title.parentalMask);
    Put8(t, at + 6, title.titleSetNumber);
    Put8(t, at + 7, title.titleSetTitleNumber);
    PutBE32(t, at + 8, title.titleSetStartSector);
    at += 12;
  }
  return t;
}

std::string AttributeTable(const VmgIfoBuilder& b) {
  std::string t;
  const auto records = static_cast<std::size_t>(b.attributeRecords);
  PutBE16(t, 0, b.atrtTitleSetCount.value_or(static_cast<std::uint16_t>(records)));
  const std::size_t offsetCount = b.atrOffsets.empty() ? records : b.atrOffsets.size();
  const std::size_t firstRecord = 8 + 4 * offsetCount;
  PutBE32(t, 4, static_cast<std::uint32_t>(firstRecord + 776 * records - 1));
  for (std::size_t i = 0; i < offsetCount; ++i) {
    PutBE32(t, 8 + 4 * i, b.atrOffsets.empty() ? static_cast<std::uint32_t>(firstRecord + 776 * i) : b.atrOffsets[i]);
  }
  for (std::size_t i = 0; i < records; ++i) {
    const std::size_t at = firstRecord + 776 * i;
    PutBE32(t, at, 775);               // the record's last byte
    PutBE32(t, at + 4, 0);             // category
    PutBE16(t, at + 8 + 0x102, 0x01);  // one title audio stream
    Put8(t, at + 775, 0);              // the whole record exists
  }
  return t;
}

std::string PartOfTitleTable(const VtsIfoBuilder& b) {
  std::string t;
  const std::size_t titles = b.pttTitles.size();
  PutBE16(t, 0, b.pttTitleCount.value_or(static_cast<std::uint16_t>(titles)));
  const std::size_t offsetCount = b.pttOffsets.empty() ? titles : b.pttOffsets.size();
  std::size_t at = 8 + 4 * offsetCount;
  std::vector<std::uint32_t> offsets;
  for (const auto& chapters : b.pttTitles) {
    offsets.push_back(static_cast<std::uint32_t>(at));
    for (const PttChapter& chapter : chapters) {
      PutBE16(t, at, chapter.pgcNumber);
      PutBE16(t, at + 2, chapter.programNumber);
      at += 4;
    }
  }
  if (t.size() < at) t.resize(at, '\0');
  for (std::size_t i = 0; i < offsetCount; ++i) {
    PutBE32(t, 8 + 4 * i, b.pttOffsets.empty() ? offsets[i] : b.pttOffsets[i]);
  }
  PutBE32(t, 4, b.pttLastByte.value_or(static_cast<std::uint32_t>(at - 1)));
  return t;
}

// One chain: the header, then the small parts, then the command table last so
// that a huge command table does not push the other offsets past 16 bits.
// A cell's last VOBU start and last sector as the VOBU map `vobus` has them:
// the last VOBU start at or after `start` and before `next` (the next cell's
// start, when there is one), and the sector before the VOBU after it (99 after
// the map's last VOBU). 0 and 99 when no VOBU of the map lies there.
std::pair<std::uint32_t, std::uint32_t> CellEnd(const std::vector<std::uint32_t>& vobus, std::uint32_t start,
                                                std::optional<std::uint32_t> next) {
  std::optional<std::uint32_t> last;
  for (const std::uint32_t vobu : vobus)
    if (vobu >= start && (!next || vobu < *next) && (!last || vobu > *last)) last = vobu;
  if (!last) return {0, 99};
  std::optional<std::uint32_t> after;
  for (const std::uint32_t vobu : vobus)
    if (vobu > *last && (!after || vobu < *after)) after = vobu;
  return {*last, after ? *after - 1 : 99};
}

std::string ProgramChain(const PgcSpec& chain, const std::vector<std::uint32_t>& vobus) {
  std::string c(236, '\0');
  Put8(c, 2, chain.programCount);
  Put8(c, 3, chain.cellCount);
  PutBE16(c, 0x9C, 0);                      // no next chain
  std::uint32_t offsets[4] = {0, 0, 0, 0};  // commands, program map, cell playback, cell position
  if (chain.programMap) {
    offsets[1] = static_cast<std::uint32_t>(c.size());
    for (int i = 0; i < chain.programCount; ++i) {
      const std::size_t p = static_cast<std::size_t>(i);
      c.push_back(static_cast<char>(p < chain.programCells.size() ? chain.programCells[p] : i + 1));
    }
  }
  if (chain.cellPlayback) {
    offsets[2] = static_cast<std::uint32_t>(c.size());
    for (int i = 0; i < chain.cellCount; ++i) {
      const std::size_t n = static_cast<std::size_t>(i);
      std::string cell(24, '\0');
      Put8(cell, 0, n < chain.cellCategories.size() ? chain.cellCategories[n] : 0);
      PutBE32(cell, 4, n < chain.cellTimes.size() ? chain.cellTimes[n] : 0);
      const std::uint32_t start = n < chain.cellStarts.size() ? chain.cellStarts[n] : 0;
      std::optional<std::uint32_t> next;
      if (n + 1 < static_cast<std::size_t>(chain.cellCount))
        next = n + 1 < chain.cellStarts.size() ? chain.cellStarts[n + 1] : 0;
      // Cells that start together (the default) each run to the map's end.
      if (next && *next <= start) next.reset();
      const auto [lastStart, lastSector] = CellEnd(vobus, start, next);
      PutBE32(cell, 8, start);
      // An interleaved cell's first ILVU: the whole cell.
      if ((cell[0] & 0x04) != 0) PutBE32(cell, 12, lastSector);
      PutBE32(cell, 16, lastStart);
      PutBE32(cell, 20, lastSector);
      c += cell;
    }
  }
  if (chain.cellPosition) {
    offsets[3] = static_cast<std::uint32_t>(c.size());
    for (int i = 0; i < chain.cellCount; ++i) {
      std::string position(4, '\0');
      PutBE16(position, 0, 1);
      Put8(position, 3, static_cast<std::uint8_t>(i + 1));
      c += position;
    }
  }
  if (chain.commandTable) {
    offsets[0] = static_cast<std::uint32_t>(c.size());
    const std::size_t at = c.size();
    const std::size_t commands =
        std::size_t{chain.preCommands} + std::size_t{chain.postCommands} + std::size_t{chain.cellCommands};
    c.resize(at + 8 + 8 * commands, '\0');
    PutBE16(c, at, chain.preCommands);
    PutBE16(c, at + 2, chain.postCommands);
    PutBE16(c, at + 4, chain.cellCommands);
    PutBE16(c, at + 6, static_cast<std::uint16_t>((8 + 8 * commands - 1) & 0xFFFF));
    for (std::size_t i = 0; i < commands; ++i) {
      Put8(c, at + 8 + 8 * i, 0x30);  // an exit command: a jump (0x30) of operation 1
      Put8(c, at + 8 + 8 * i + 1, 0x01);
    }
  }
  for (std::uint32_t offset : offsets) {
    if (offset > 0xFFFF) throw std::logic_error("program chain part beyond a 16-bit offset");
  }
  const std::optional<std::uint16_t> overrides[4] = {chain.commandTableOffset, chain.programMapOffset,
                                                     chain.cellPlaybackOffset, chain.cellPositionOffset};
  for (int i = 0; i < 4; ++i) {
    PutBE16(c, 0xE4 + 2 * i, overrides[i].value_or(static_cast<std::uint16_t>(offsets[i])));
  }
  return c;
}

std::string ProgramChainTable(const VtsIfoBuilder& b) {
  std::vector<PgcPointer> pointers = b.pgcPointers;
  if (pointers.empty()) {
    for (std::size_t i = 0; i < b.chains.size(); ++i) pointers.push_back(PgcPointer{static_cast<int>(i), {}});
  }
  std::string t(8 + 8 * pointers.size(), '\0');
  std::vector<std::uint32_t> chainOffsets;
  for (const PgcSpec& chain : b.chains) {
    chainOffsets.push_back(static_cast<std::uint32_t>(t.size()));
    t += ProgramChain(chain, b.vobuStarts);
  }
  PutBE16(t, 0, b.pgcCount.value_or(static_cast<std::uint16_t>(pointers.size())));
  PutBE32(t, 4, static_cast<std::uint32_t>(t.size() - 1));
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    PutBE32(t, 8 + 8 * i, 0x81000000u + static_cast<std::uint32_t>(i << 16));  // entry chain, title i + 1
    PutBE32(t, 12 + 8 * i,
            pointers[i].rawOffset.value_or(chainOffsets.at(static_cast<std::size_t>(pointers[i].chain))));
  }
  return t;
}

std::string CellAddressTable(const VtsIfoBuilder& b) {
  std::string t(8, '\0');
  PutBE16(t, 0, b.vobCount.value_or(static_cast<std::uint16_t>(b.cells.size())));
  PutBE32(t, 4, static_cast<std::uint32_t>(8 + 12 * b.cells.size() - 1));
  for (const CellAddressSpec& cell : b.cells) {
    const std::size_t at = t.size();
    PutBE16(t, at, cell.vobId);
    Put8(t, at + 2, cell.cellId);
    Put8(t, at + 3, 0);
    PutBE32(t, at + 4, cell.startSector);
    PutBE32(t, at + 8, cell.lastSector);
  }
  return t;
}

std::string VobuAddressMap(const VtsIfoBuilder& b) {
  std::string t(4, '\0');
  PutBE32(t, 0, b.vobuLastByte.value_or(static_cast<std::uint32_t>(3 + 4 * b.vobuStarts.size())));
  for (std::uint32_t start : b.vobuStarts) PutBE32(t, t.size(), start);
  return t;
}

}  // namespace

void PutBE16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  Put8(bytes, offset, static_cast<std::uint8_t>(value >> 8));
  Put8(bytes, offset + 1, static_cast<std::uint8_t>(value));
}

void PutBE32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  PutBE16(bytes, offset, static_cast<std::uint16_t>(value >> 16));
  PutBE16(bytes, offset + 2, static_cast<std::uint16_t>(value));
}

std::string VmgIfoBuilder::Build() const {
  std::string file(kSector, '\0');
  const std::uint32_t ttSector = PlaceTable(file, TitleSearchTable(*this));
  const std::uint32_t atrtSector = PlaceTable(file, AttributeTable(*this));
  const std::size_t sectors = SectorsFor(file.size());
  file.resize(sectors * kSector, '\0');
  const auto fileSectors = static_cast<std::uint32_t>(sectors);

  PutText(file, 0x000, identifier, 12);
  PutBE32(file, 0x00C, vmgLastSector.value_or(2 * fileSectors - 1));
  PutBE32(file, 0x01C, vmgiLastSector.value_or(fileSectors - 1));
  PutBE16(file, 0x020, 0x0011);  // version 1.1
  PutBE16(file, 0x026, volumeCount);
  PutBE16(file, 0x028, volumeNumber);
  Put8(file, 0x02A, sideId);
  PutBE16(file, 0x03E, titleSetCount);
  PutText(file, 0x040, "videodvd tests", 32);
  PutBE32(file, 0x080, vmgiMatLastByte);
  PutBE32(file, 0x084, firstPlayPgcOffset);
  PutBE32(file, 0x0C0, vmgmVobsSector);
  PutBE32(file, 0x0C4, ttSrptSector.value_or(ttSector));
  PutBE32(file, 0x0C8, vmgmPgciUtSector);
  PutBE32(file, 0x0CC, ptlMaitSector);
  PutBE32(file, 0x0D0, vtsAtrtSector.value_or(atrtSector));
  PutBE32(file, 0x0D4, txtdtMgiSector);
  PutBE32(file, 0x0D8, vmgmCAdtSector);
  PutBE32(file, 0x0DC, vmgmVobuAdmapSector);
  PutBE16(file, 0x102, menuAudioStreamCount);
  PutBE16(file, 0x154, menuSubpictureStreamCount);
  return file;
}

std::string VtsIfoBuilder::Build() const {
  std::string file(kSector, '\0');
  const std::uint32_t pttSector = PlaceTable(file, PartOfTitleTable(*this));
  const std::uint32_t pgcitSector = PlaceTable(file, ProgramChainTable(*this));
  const std::uint32_t cAdtSector = PlaceTable(file, CellAddressTable(*this));
  const std::uint32_t admapSector = PlaceTable(file, VobuAddressMap(*this));
  const std::size_t sectors = SectorsFor(file.size());
  file.resize(sectors * kSector, '\0');
  const auto fileSectors = static_cast<std::uint32_t>(sectors);
  const std::uint32_t vtsiLast = vtsiLastSector.value_or(fileSectors - 1);

  PutText(file, 0x000, identifier, 12);
  PutBE32(file, 0x00C, vtsLastSector.value_or(2 * fileSectors + 99));
  PutBE32(file, 0x01C, vtsiLast);
  PutBE16(file, 0x020, 0x0011);
  PutBE32(file, 0x080, vtsiMatLastByte);
  PutBE32(file, 0x0C0, vtsmVobsSector);
  PutBE32(file, 0x0C4, vtsttVobsSector.value_or(vtsiLast + 1));
  PutBE32(file, 0x0C8, vtsPttSrptSector.value_or(pttSector));
  PutBE32(file, 0x0CC, vtsPgcitSector.value_or(pgcitSector));
  PutBE32(file, 0x0D0, vtsmPgciUtSector);
  PutBE32(file, 0x0D4, vtsTmaptiSector);
  PutBE32(file, 0x0D8, vtsmCAdtSector);
  PutBE32(file, 0x0DC, vtsmVobuAdmapSector);
  PutBE32(file, 0x0E0, vtsCAdtSector.value_or(cAdtSector));
  PutBE32(file, 0x0E4, vtsVobuAdmapSector.value_or(admapSector));
  PutBE16(file, 0x200, 0x5100);  // title video: MPEG-2, PAL, 4:3
  PutBE16(file, 0x202, 1);       // one title audio stream
  return file;
}

bool BytesStream::Open(void* context) {
  ++opens;
  lastContext = context;
  if (log != nullptr) log->push_back(tag + ".Open");
  position_ = 0;
  return !refuseOpen;
}

std::int32_t BytesStream::Read(void* buffer, std::int32_t count, void* context) {
  ++reads;
  lastContext = context;
  if (failReads || count < 0) return -1;
  std::int64_t available = static_cast<std::int64_t>(bytes_.size()) - position_;
  std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(available, 0));
  if (maxChunk > 0) n = std::min<std::int64_t>(n, maxChunk);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<std::int32_t>(n) + overReport;
}

void BytesStream::Close(void* context) {
  ++closes;
  lastContext = context;
  if (log != nullptr) log->push_back(tag + ".Close");
}

std::int64_t BytesStream::GetSize(void* context) {
  lastContext = context;
  return reportedSize.value_or(static_cast<std::int64_t>(bytes_.size()));
}

bool BytesStream::Seek(std::int64_t position, void* context) {
  lastContext = context;
  if (position < 0 || position > static_cast<std::int64_t>(bytes_.size())) return false;
  position_ = position;
  return true;
}

void BytesStream::Release() {
  if (DecrementRef() == 0) delete this;
}

std::unique_ptr<NodeHolder> MakeStreamNode(std::string bytes, const std::string& name) {
  auto holder = std::make_unique<NodeHolder>();
  holder->node = quarn::Ref<quarn::burner::IDataFile>::Adopt(quarn::burner::Library::CreateDataFile());
  holder->node->SetName(name.c_str());
  holder->node->SetSourceKind(quarn::burner::kSourceKindStream);
  holder->stream = new BytesStream(std::move(bytes));
  holder->node->SetStream(holder->stream, holder.get());
  return holder;
}

std::unique_ptr<NodeHolder> MakeDiskNode(const std::string& utf8Path, const std::string& name) {
  auto holder = std::make_unique<NodeHolder>();
  holder->node = quarn::Ref<quarn::burner::IDataFile>::Adopt(quarn::burner::Library::CreateDataFile());
  holder->node->SetName(name.c_str());
  holder->node->SetSourceKind(quarn::burner::kSourceKindFile);
  holder->node->SetSourcePath(utf8Path.c_str());
  return holder;
}

std::unique_ptr<NodeHolder> MakeFolder(const std::string& name,
                                       const std::vector<quarn::burner::IDataFile*>& children) {
  auto holder = std::make_unique<NodeHolder>();
  holder->node = quarn::Ref<quarn::burner::IDataFile>::Adopt(quarn::burner::Library::CreateDataFile());
  holder->node->SetName(name.c_str());
  holder->node->SetFolder(true);
  for (quarn::burner::IDataFile* child : children) holder->node->GetChildren()->Add(child);
  return holder;
}

}  // namespace testsupport
