// Writes DVD-Video information files field by field, for the IFO tests and the
// fuzz seeds.
//
// Each builder starts out describing a small valid file: VmgIfoBuilder a
// VIDEO_TS.IFO with one title set and one title, VtsIfoBuilder a VTS_01_0.IFO with
// one title of two chapters, one program chain, one cell and three VOBUs. Every
// field that a reader checks is a public knob; Build() writes the bytes. Knobs
// left unset (std::nullopt) take the value that matches the builder's own layout:
// tables one after another from sector 1, each starting on a sector boundary, the
// file padded to whole sectors. Setting a sector knob changes only the field, not
// where the table is written, so a test can point a field elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace testsupport {

// Bytes in memory served as a data-disc node's IDataStream. The knobs make it
// misbehave the ways a caller's stream can: short reads, a count larger than
// asked, failures, a wrong or unknown length. Counts every call; `log` (when
// set) receives "<tag>.Open" / "<tag>.Close" in call order.
class BytesStream : public quarn::burner::IDataStream {
 public:
  explicit BytesStream(std::string bytes) : bytes_(std::move(bytes)) {}

  bool Open(void* context) override;
  std::int32_t Read(void* buffer, std::int32_t count, void* context) override;
  void Close(void* context) override;
  std::int64_t GetSize(void* context) override;
  bool Seek(std::int64_t position, void* context) override;
  void Release() override;  // destroys the stream at 0

  int maxChunk = 0;                          // > 0: no read delivers more than this
  int overReport = 0;                        // added to every successful read's result
  bool failReads = false;                    // every read returns -1
  bool refuseOpen = false;                   // Open returns false
  std::optional<std::int64_t> reportedSize;  // GetSize answers this instead of the length
  std::string tag = "stream";
  std::vector<std::string>* log = nullptr;
  int opens = 0, closes = 0, reads = 0;
  void* lastContext = nullptr;

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
};

// A data-disc node with one reference, and its stream; the holder's address is
// the node's stream context, so a holder is not copied.
struct NodeHolder {
  NodeHolder() = default;
  NodeHolder(const NodeHolder&) = delete;
  NodeHolder& operator=(const NodeHolder&) = delete;
  quarn::Ref<quarn::burner::IDataFile> node;
  BytesStream* stream = nullptr;  // the node's stream, if it has one (the node keeps it alive)
};

// A file node of source kind 1 named `name` whose stream serves `bytes`.
std::unique_ptr<NodeHolder> MakeStreamNode(std::string bytes, const std::string& name = "FILE.IFO");
// A file node of source kind 0 on the file at `utf8Path`.
std::unique_ptr<NodeHolder> MakeDiskNode(const std::string& utf8Path, const std::string& name = "FILE.IFO");
// A folder node named `name` holding `children` (each gets the folder's own reference).
std::unique_ptr<NodeHolder> MakeFolder(const std::string& name, const std::vector<quarn::burner::IDataFile*>& children);

// Big-endian writers over a byte string, growing it as needed.
void PutBE16(std::string& bytes, std::size_t offset, std::uint16_t value);
void PutBE32(std::string& bytes, std::size_t offset, std::uint32_t value);

struct VmgTitle {
  std::uint8_t playbackType = 0x3C;
  std::uint8_t angleCount = 1;
  // As many as the default part-of-title table holds.
  std::uint16_t chapterCount = 2;
  std::uint16_t parentalMask = 0;
  std::uint8_t titleSetNumber = 1;
  std::uint8_t titleSetTitleNumber = 1;
  std::uint32_t titleSetStartSector = 0x3B;
};

class VmgIfoBuilder {
 public:
  // VMGI_MAT.
  std::string identifier = "DVDVIDEO-VMG";      // the first 12 bytes are written
  std::optional<std::uint32_t> vmgLastSector;   // default: 2 x file sectors - 1 (IFO and BUP)
  std::optional<std::uint32_t> vmgiLastSector;  // default: file sectors - 1
  std::uint16_t volumeCount = 1;
  std::uint16_t volumeNumber = 1;
  std::uint8_t sideId = 1;
  std::uint16_t titleSetCount = 1;  // both bytes as given
  std::uint32_t vmgiMatLastByte = 0x4FB;
  std::uint32_t firstPlayPgcOffset = 0x400;
  std::uint32_t vmgmVobsSector = 0;
  std::optional<std::uint32_t> ttSrptSector;  // default: where TT_SRPT is written
  std::uint32_t vmgmPgciUtSector = 0;
  std::uint32_t ptlMaitSector = 0;
  std::optional<std::uint32_t> vtsAtrtSector;  // default: where VTS_ATRT is written
  std::uint32_t txtdtMgiSector = 0;
  std::uint32_t vmgmCAdtSector = 0;
  std::uint32_t vmgmVobuAdmapSector = 0;
  std::uint16_t menuAudioStreamCount = 0;       // both bytes as given
  std::uint16_t menuSubpictureStreamCount = 0;  // both bytes as given

  // TT_SRPT: the entries written, and the header's fields.
  std::vector<VmgTitle> titles = std::vector<VmgTitle>(1);  // one default title
  std::optional<std::uint16_t> titleCount;                  // default: titles.size()
  std::optional<std::uint32_t> ttSrptLastByte;              // default: 7 + 12 x titles.size()

  // VTS_ATRT: `attributeRecords` records are written after the offsets.
  int attributeRecords = 1;
  std::optional<std::uint16_t> atrtTitleSetCount;  // default: attributeRecords
  std::vector<std::uint32_t> atrOffsets;           // empty: one offset per record, where it is written

  std::string Build() const;
};

struct PttChapter {
  std::uint16_t pgcNumber = 1;
  std::uint16_t programNumber = 1;
};

struct PgcSpec {
  std::uint8_t programCount = 2;
  // One cell for each default program.
  std::uint8_t cellCount = 2;
  bool commandTable = true;  // the parts written, each with the entries its count names
  bool programMap = true;
  bool cellPlayback = true;
  bool cellPosition = true;
  std::uint16_t preCommands = 0;
  std::uint16_t postCommands = 1;
  std::uint16_t cellCommands = 0;
  // Raw part offsets written instead of the builder's (0 marks a part absent).
  std::optional<std::uint16_t> commandTableOffset, programMapOffset, cellPlaybackOffset, cellPositionOffset;
  // Per cell (missing entries are 0): the first byte of its category (block
  // mode, block type, seamless, interleaved, STC discontinuity, seamless
  // angle), its playback time as four BCD bytes packed big-endian, its first VOBU's sector.
  std::vector<std::uint8_t> cellCategories;
  std::vector<std::uint32_t> cellTimes;
  std::vector<std::uint32_t> cellStarts;
  // The entry cell of each program; empty: program p starts at cell p.
  std::vector<std::uint8_t> programCells;
};

struct PgcPointer {
  int chain = 0;                           // index into chains
  std::optional<std::uint32_t> rawOffset;  // written instead of the chain's offset
};

struct CellAddressSpec {
  std::uint16_t vobId = 1;
  std::uint8_t cellId = 1;
  std::uint32_t startSector = 0;
  std::uint32_t lastSector = 99;
};

class VtsIfoBuilder {
 public:
  // VTSI_MAT.
  std::string identifier = "DVDVIDEO-VTS";
  std::optional<std::uint32_t> vtsLastSector;   // default: 2 x file sectors + 99 (IFO, 100 title VOB sectors, BUP)
  std::optional<std::uint32_t> vtsiLastSector;  // default: file sectors - 1
  std::uint32_t vtsiMatLastByte = 0x7FF;
  std::uint32_t vtsmVobsSector = 0;
  std::optional<std::uint32_t> vtsttVobsSector;   // default: vtsi_last_sector + 1
  std::optional<std::uint32_t> vtsPttSrptSector;  // defaults: where each table is written
  std::optional<std::uint32_t> vtsPgcitSector;
  std::uint32_t vtsmPgciUtSector = 0;
  std::uint32_t vtsTmaptiSector = 0;
  std::uint32_t vtsmCAdtSector = 0;
  std::uint32_t vtsmVobuAdmapSector = 0;
  std::optional<std::uint32_t> vtsCAdtSector;
  std::optional<std::uint32_t> vtsVobuAdmapSector;

  // VTS_PTT_SRPT: per title, its chapters.
  std::vector<std::vector<PttChapter>> pttTitles = {{PttChapter{1, 1}, PttChapter{1, 2}}};
  std::optional<std::uint16_t> pttTitleCount;  // default: pttTitles.size()
  std::vector<std::uint32_t> pttOffsets;       // empty: the offsets of the lists as written
  std::optional<std::uint32_t> pttLastByte;    // default: the table's last byte

  // VTS_PGCIT.
  std::vector<PgcSpec> chains = {PgcSpec{}};
  std::vector<PgcPointer> pgcPointers;    // empty: one pointer per chain
  std::optional<std::uint16_t> pgcCount;  // default: number of pointers

  // C_ADT.
  std::vector<CellAddressSpec> cells = {CellAddressSpec{}};
  std::optional<std::uint16_t> vobCount;  // default: cells.size()

  // VOBU_ADMAP.
  std::vector<std::uint32_t> vobuStarts = {0, 40, 80};
  std::optional<std::uint32_t> vobuLastByte;  // default: 3 + 4 x vobuStarts.size()

  std::string Build() const;
};

}  // namespace testsupport
