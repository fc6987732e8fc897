// The title set reader: every checked field of VTSI_MAT at its boundary, and the
// count, length and size rules of VTS_PTT_SRPT, VTS_PGCIT, C_ADT and VOBU_ADMAP.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ifo/BigEndian.h"
#include "ifo/ParseOutcome.h"

namespace {

using ifotest::ParseVts;
using ifotest::Result;
using testsupport::PgcPointer;
using testsupport::PgcSpec;
using testsupport::PttChapter;
using testsupport::VtsIfoBuilder;

// Checks of the title set parser: four tables of edited images, cuts at chosen lengths, and a
// read-back of the parsed record. A row edits a default VtsIfoBuilder and names the expected
// result; the parameterized test builds the image, parses it with ParseVts and compares. Rows
// share no state, since each run starts from a new builder. A value error means that a field was
// read and refused, a size error that the file ended first, and several rows exist to fix which of
// the two comes out. The last test uses VTSIfoFileImpl directly to look at the stored tables.
struct VtsCase {
  const char* name;
  std::function<void(VtsIfoBuilder&)> edit;
  Result expected;
};

// The builder's file: VTSI_MAT in sector 0, then VTS_PTT_SRPT, VTS_PGCIT, C_ADT
// and VOBU_ADMAP in sectors 1 to 4; vtsi_last_sector 4, vts_last_sector 109,
// title VOBs from sector 5.
constexpr std::uint32_t kVtsiLast = 4;
// The VOB start sectors must lie strictly between kVtsiLast and this, so the accepted range is 5
// to 108.
constexpr std::uint32_t kVtsLast = 109;
// Five sectors, 10240 bytes; used to place a program chain a known distance before the end.
constexpr std::uint32_t kFileBytes = 5 * 2048;
// Byte 4096. Program chain pointers count from here and not from the start of the file.
constexpr std::uint32_t kPgcitStart = 2 * 2048;

// The four sectors tried with 0, for VTS_PTT_SRPT, VTS_PGCIT, C_ADT and VOBU_ADMAP, are refused,
// so those tables are mandatory. The upper bound is inclusive: sector 4 passes and 5 fails. It
// also holds for vts_tmapti_sector, whose table is not read. vtsi_mat_last_byte may reach 5 * 2048
// - 1 = 10239.
const VtsCase kVtsiMatCases[] = {
    {"builder default", [](VtsIfoBuilder&) {}, Result::Valid},
    {"identifier of a video manager", [](VtsIfoBuilder& b) { b.identifier = "DVDVIDEO-VMG"; }, Result::ValueError},
    {"vts_last_sector = 2 x vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsLastSector = 2 * kVtsiLast; },
     Result::Valid},
    {"vts_last_sector = 2 x vtsi_last_sector - 1", [](VtsIfoBuilder& b) { b.vtsLastSector = 2 * kVtsiLast - 1; },
     Result::ValueError},
    {"2 x vtsi_last_sector wraps in 32 bits",
     [](VtsIfoBuilder& b) {
       // Doubled in 32 bits, 0x80000001 becomes 2 and would match vts_last_sector. The title VOB
       // sector is cleared because 0 is accepted as absent, while its default of 5 would lie past
       // the new last sector 2 and could cause the refusal by itself.
       b.vtsiLastSector = 0x80000001u;
       b.vtsLastSector = 2;
       b.vtsttVobsSector = 0;
     },
     Result::ValueError},
    {"vtsi_last_sector 0: the table sectors are then out of bounds", [](VtsIfoBuilder& b) { b.vtsiLastSector = 0; },
     Result::ValueError},
    {"vtsi_mat_last_byte in the last sector", [](VtsIfoBuilder& b) { b.vtsiMatLastByte = (kVtsiLast + 1) * 2048 - 1; },
     Result::Valid},
    {"vtsi_mat_last_byte past the information file",
     [](VtsIfoBuilder& b) { b.vtsiMatLastByte = (kVtsiLast + 1) * 2048; }, Result::ValueError},
    {"no menu and no title VOBs",
     [](VtsIfoBuilder& b) {
       // Zero stands for absent in both fields and is exempt from the range, although it is below
       // vtsi_last_sector.
       b.vtsmVobsSector = 0;
       b.vtsttVobsSector = 0;
     },
     Result::Valid},
    {"vtsm_vobs_sector = vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsmVobsSector = kVtsiLast; }, Result::ValueError},
    {"vtsm_vobs_sector = vtsi_last_sector + 1", [](VtsIfoBuilder& b) { b.vtsmVobsSector = kVtsiLast + 1; },
     Result::Valid},
    {"vtsm_vobs_sector = vts_last_sector - 1", [](VtsIfoBuilder& b) { b.vtsmVobsSector = kVtsLast - 1; },
     Result::Valid},
    {"vtsm_vobs_sector = vts_last_sector", [](VtsIfoBuilder& b) { b.vtsmVobsSector = kVtsLast; }, Result::ValueError},
    {"vtstt_vobs_sector = vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsttVobsSector = kVtsiLast; },
     Result::ValueError},
    {"vtstt_vobs_sector = vts_last_sector - 1", [](VtsIfoBuilder& b) { b.vtsttVobsSector = kVtsLast - 1; },
     Result::Valid},
    {"vtstt_vobs_sector = vts_last_sector", [](VtsIfoBuilder& b) { b.vtsttVobsSector = kVtsLast; }, Result::ValueError},
    {"vts_ptt_srpt_sector 0", [](VtsIfoBuilder& b) { b.vtsPttSrptSector = 0; }, Result::ValueError},
    {"vts_ptt_srpt_sector past vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsPttSrptSector = kVtsiLast + 1; },
     Result::ValueError},
    {"vts_pgcit_sector 0", [](VtsIfoBuilder& b) { b.vtsPgcitSector = 0; }, Result::ValueError},
    {"vts_pgcit_sector past vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsPgcitSector = kVtsiLast + 1; },
     Result::ValueError},
    {"vtsm_pgci_ut_sector = vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsmPgciUtSector = kVtsiLast; }, Result::Valid},
    {"vtsm_pgci_ut_sector past it", [](VtsIfoBuilder& b) { b.vtsmPgciUtSector = kVtsiLast + 1; }, Result::ValueError},
    {"vts_tmapti_sector = vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsTmaptiSector = kVtsiLast; }, Result::Valid},
    {"vts_tmapti_sector past it, although never read", [](VtsIfoBuilder& b) { b.vtsTmaptiSector = kVtsiLast + 1; },
     Result::ValueError},
    {"vts_c_adt_sector 0", [](VtsIfoBuilder& b) { b.vtsCAdtSector = 0; }, Result::ValueError},
    {"vts_c_adt_sector = vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsCAdtSector = kVtsiLast; }, Result::Valid},
    {"vts_c_adt_sector past it", [](VtsIfoBuilder& b) { b.vtsCAdtSector = kVtsiLast + 1; }, Result::ValueError},
    {"vts_vobu_admap_sector 0", [](VtsIfoBuilder& b) { b.vtsVobuAdmapSector = 0; }, Result::ValueError},
    {"vts_vobu_admap_sector past it", [](VtsIfoBuilder& b) { b.vtsVobuAdmapSector = kVtsiLast + 1; },
     Result::ValueError},
    {"vtsm_c_adt_sector = vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsmCAdtSector = kVtsiLast; }, Result::Valid},
    {"vtsm_c_adt_sector past it", [](VtsIfoBuilder& b) { b.vtsmCAdtSector = kVtsiLast + 1; }, Result::ValueError},
    {"vtsm_vobu_admap_sector = vtsi_last_sector", [](VtsIfoBuilder& b) { b.vtsmVobuAdmapSector = kVtsiLast; },
     Result::Valid},
    {"vtsm_vobu_admap_sector past it", [](VtsIfoBuilder& b) { b.vtsmVobuAdmapSector = kVtsiLast + 1; },
     Result::ValueError},
};

// The table has an 8-byte header, a 4-byte offset per title, then 4-byte entries. A list runs from
// its own offset to the next one, and the last list to last_byte. Its length may be 0 but must be
// a multiple of 4: with one title the list starts at 12, so last_byte 17 gives 6 bytes and is
// refused, while 11 gives 0 and passes.
const VtsCase kPartOfTitleCases[] = {
    {"title_count 0", [](VtsIfoBuilder& b) { b.pttTitleCount = 0; }, Result::ValueError},
    {"99 titles",
     [](VtsIfoBuilder& b) {
       b.pttTitles.assign(99, {PttChapter{1, 1}});
     },
     Result::Valid},
    {"100 titles",
     [](VtsIfoBuilder& b) {
       // The hundred lists are well formed, so the count alone is the reason for the refusal.
       b.pttTitles.assign(100, {PttChapter{1, 1}});
     },
     Result::ValueError},
    {"two titles with equal offsets: the first has no entries",
     [](VtsIfoBuilder& b) {
       // Both offsets are 16, just after the header and two offsets, so the first length is 16 -
       // 16 = 0. An empty list has to be accepted and must not be taken for a missing title.
       b.pttTitles = {{}, {PttChapter{1, 1}}};
     },
     Result::Valid},
    {"last list 6 bytes long", [](VtsIfoBuilder& b) { b.pttLastByte = 12 + 5; }, Result::ValueError},
    {"last list 0 bytes long", [](VtsIfoBuilder& b) { b.pttLastByte = 11; }, Result::Valid},
    {"a middle list 2 bytes long",
     [](VtsIfoBuilder& b) {
       b.pttTitles = {{PttChapter{1, 1}}, {PttChapter{1, 1}}};
       // The first list gets 18 - 16 = 2 bytes, which is not a whole entry. This shows that the
       // multiple-of-4 rule also holds for a list bounded by the next offset and not by last_byte.
       b.pttOffsets = {16, 18};
     },
     Result::ValueError},
    {"entry (1, 0x0001)",
     [](VtsIfoBuilder& b) {
       b.pttTitles = {{PttChapter{1, 0x0001}}};
     },
     Result::Valid},
    {"entry (1, 0x0201): byte 2 is not examined",
     [](VtsIfoBuilder& b) {
       // The high byte is 2 and the low byte 1; only the low byte has to be nonzero. The next row
       // reverses this, with 0x0100, and is refused.
       b.pttTitles = {{PttChapter{1, 0x0201}}};
     },
     Result::Valid},
    {"entry (1, 0x0100)",
     [](VtsIfoBuilder& b) {
       b.pttTitles = {{PttChapter{1, 0x0100}}};
     },
     Result::ValueError},
    {"entry (0, 1)",
     [](VtsIfoBuilder& b) {
       // The other half of the entry rule: a program chain number of 0 is refused even with a good
       // program number.
       b.pttTitles = {{PttChapter{0, 1}}};
     },
     Result::ValueError},
    {"a first title's bad entry before a later title's overlong list",
     [](VtsIfoBuilder& b) {
       b.pttTitles = {{PttChapter{0, 1}}, {PttChapter{1, 1}}};
       // The second list starts at 20, so its length is 0xFFFFFFF4 - 20 = 0xFFFFFFE0, a multiple
       // of 4 that the length rule lets through. The entry (0, 1) of the first title comes before
       // it and decides the result.
       b.pttLastByte = 0xFFFFFFF3u;
     },
     Result::ValueError},
    {"decreasing offsets read on into the padding until an entry is refused",
     [](VtsIfoBuilder& b) {
       b.pttTitles = {{PttChapter{1, 1}}, {PttChapter{1, 2}}};
       // The first length is 12 - 20, which wraps to 0xFFFFFFF8 and is still a multiple of 4.
       // Reading starts at byte 20 with the good entry (1, 2) and goes on into the padding, where
       // an entry is refused; hence a value error and not a size error.
       b.pttOffsets = {20, 12};
     },
     Result::ValueError},
};

// In these rows the chains fail only by running out of file; odd but readable contents pass. A
// program map offset of 4 points into the chain's own header and is still accepted. A count of
// 0xFFFF needs 65535 pointers of 8 bytes, far more than the 10240 bytes of the image.
const VtsCase kProgramChainCases[] = {
    {"no program chains", [](VtsIfoBuilder& b) { b.chains.clear(); }, Result::Valid},
    {"a chain with all four offsets 0",
     [](VtsIfoBuilder& b) {
       // With the four parts switched off only the chain header is left, so a zero offset means
       // that a part is absent.
       b.chains[0].commandTable = b.chains[0].programMap = false;
       b.chains[0].cellPlayback = b.chains[0].cellPosition = false;
     },
     Result::Valid},
    {"two pointers to one chain",
     [](VtsIfoBuilder& b) {
       // Both pointers name chain 0. Sharing is legal; the read-back test below checks that the
       // result is one object.
       b.pgcPointers = {PgcPointer{0, {}}, PgcPointer{0, {}}};
     },
     Result::Valid},
    {"a chain 100 bytes before the end of the file",
     [](VtsIfoBuilder& b) {
       // The pointer value is 10240 - 100 - 4096 = 6044. The chain header needs 236 bytes and only
       // 100 are left, so the header itself is cut short.
       b.pgcPointers = {PgcPointer{0, kFileBytes - 100 - kPgcitStart}};
     },
     Result::SizeError},
    {"a command table beyond the end of the file", [](VtsIfoBuilder& b) { b.chains[0].commandTableOffset = 0xFFFF; },
     Result::SizeError},
    {"parts in any order, offsets into other parts: nothing is examined",
     [](VtsIfoBuilder& b) { b.chains[0].programMapOffset = 4; }, Result::Valid},
    {"more pointers than the file holds", [](VtsIfoBuilder& b) { b.pgcCount = 0xFFFF; }, Result::SizeError},
};

// VOBU_ADMAP is a 4-byte header and 4-byte entries, so the entry count is (last_byte + 1 - 4) / 4.
// A last_byte of 3 gives none and 7 gives one; 5 leaves two bytes over, and 0 to 2 are shorter
// than the header. 0xFFFFFFFF passes this rule, since 0xFFFFFFFC is a multiple of 4, and fails
// only when the file ends.
const VtsCase kCellAndVobuCases[] = {
    {"C_ADT with vob_count 0", [](VtsIfoBuilder& b) { b.cells.clear(); }, Result::Valid},
    {"C_ADT entries past the end of the file", [](VtsIfoBuilder& b) { b.vobCount = 0xFFFF; }, Result::SizeError},
    {"C_ADT with more cells than video objects",
     [](VtsIfoBuilder& b) {
       b.cells.resize(3);
       // The count is set below the three cells in the image, and the surplus is no error.
       b.vobCount = 1;
     },
     Result::Valid},
    {"VOBU_ADMAP last_byte 3: no entries",
     [](VtsIfoBuilder& b) {
       b.vobuStarts.clear();
       b.vobuLastByte = 3;
     },
     Result::Valid},
    {"VOBU_ADMAP last_byte 7: one entry", [](VtsIfoBuilder& b) { b.vobuLastByte = 7; }, Result::Valid},
    {"VOBU_ADMAP last_byte 5", [](VtsIfoBuilder& b) { b.vobuLastByte = 5; }, Result::ValueError},
    {"VOBU_ADMAP last_byte 0", [](VtsIfoBuilder& b) { b.vobuLastByte = 0; }, Result::ValueError},
    {"VOBU_ADMAP last_byte 1", [](VtsIfoBuilder& b) { b.vobuLastByte = 1; }, Result::ValueError},
    {"VOBU_ADMAP last_byte 2", [](VtsIfoBuilder& b) { b.vobuLastByte = 2; }, Result::ValueError},
    {"VOBU_ADMAP announcing more entries than the file holds", [](VtsIfoBuilder& b) { b.vobuLastByte = 0xFFFFFFFFu; },
     Result::SizeError},
};

// Has to share the namespace of VtsCase for gtest to find it; failing rows are then shown by name.
void PrintTo(const VtsCase& c, std::ostream* out) { *out << c.name; }

// An empty fixture that lets the four tables run through one test body.
class VtsTableTest : public ::testing::TestWithParam<VtsCase> {};

TEST_P(VtsTableTest, ParsesToTheExpectedState) {
  const VtsCase& c = GetParam();
  VtsIfoBuilder builder;
  // A row may set several fields together, so the edit gets the whole builder and runs before the
  // bytes are produced.
  c.edit(builder);
  const ifotest::Outcome outcome = ParseVts(builder.Build());
  EXPECT_TRUE(outcome.opened) << c.name;
  EXPECT_TRUE(outcome.consistent) << c.name << ": " << outcome;
  EXPECT_EQ(outcome.result, c.expected) << c.name << ": " << outcome;
}

INSTANTIATE_TEST_SUITE_P(VTSI_MAT, VtsTableTest, ::testing::ValuesIn(kVtsiMatCases), ifotest::CaseName<VtsCase>);
INSTANTIATE_TEST_SUITE_P(VTS_PTT_SRPT, VtsTableTest, ::testing::ValuesIn(kPartOfTitleCases),
                         ifotest::CaseName<VtsCase>);
INSTANTIATE_TEST_SUITE_P(VTS_PGCIT, VtsTableTest, ::testing::ValuesIn(kProgramChainCases), ifotest::CaseName<VtsCase>);
// Two short tables of cases share this prefix; the row names say which structure is meant.
INSTANTIATE_TEST_SUITE_P(C_ADT_VOBU_ADMAP, VtsTableTest, ::testing::ValuesIn(kCellAndVobuCases),
                         ifotest::CaseName<VtsCase>);

// Files cut short inside each table: always a size error, whatever table it hits.
TEST(VtsReader, TruncatedFilesAreSizeErrors) {
  VtsIfoBuilder builder;
  // With the other three parts off, the program map directly follows the chain header, which makes
  // its position computable below.
  builder.chains[0].commandTable = builder.chains[0].cellPlayback = builder.chains[0].cellPosition = false;
  // Three programs give a map of three bytes, so the cut at programMap + 2 falls inside it.
  builder.chains[0].programCount = 3;
  const std::string full = builder.Build();
  const std::size_t programMap = kPgcitStart + 16 + 236;  // after the header, one pointer and the chain header
  // The cuts follow the order of the tables. 2048 + 11 holds the VTS_PTT_SRPT header and 3 of the
  // 4 bytes of an offset. 3 * 2048 + 8 + 11 leaves 11 of the 12 bytes of the first C_ADT cell. 4 *
  // 2048 + 3 breaks the VOBU_ADMAP header, and the last cut is one byte short of its three
  // entries.
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1023}, std::size_t{1024}, std::size_t{2048 + 11}, std::size_t{2048 + 19},
        programMap + 2, std::size_t{3 * 2048 + 8 + 11}, std::size_t{4 * 2048 + 3}, std::size_t{4 * 2048 + 4 + 11}}) {
    const ifotest::Outcome outcome = ParseVts(full.substr(0, length));
    EXPECT_EQ(outcome.result, Result::SizeError) << length << ": " << outcome;
    EXPECT_TRUE(outcome.consistent) << length;
  }
  // The byte missing from the last cut is added, and 8208 bytes are enough: the padding of the
  // final sector is not needed.
  EXPECT_EQ(ParseVts(full.substr(0, 4 * 2048 + 4 + 12)).result, Result::Valid);
}

// Decreasing offsets make the first list huge; with nothing after the table
// the reads meet the end of the file first.
TEST(VtsReader, DecreasingPartOfTitleOffsetsEndAtTheEndOfTheFile) {
  VtsIfoBuilder builder;
  builder.pttTitles = {{PttChapter{1, 1}}, {PttChapter{1, 2}}};
  builder.pttOffsets = {20, 12};
  const std::string full = builder.Build();
  // Byte 24 of the table is the end of its second entry: 8 for the header, 8 for two offsets, 8
  // for two entries. The first list starts at 20, takes the entry (1, 2) and then finds the file
  // at its end, where the uncut image would give it padding to refuse.
  EXPECT_EQ(ParseVts(full.substr(0, 2048 + 24)).result, Result::SizeError);
}

TEST(VtsReader, RecordKeepsEveryTableAsRead) {
  VtsIfoBuilder builder;
  builder.vtsmVobsSector = 5;
  builder.vtsttVobsSector = 7;
  builder.vtsLastSector = 0x0210;
  // An empty title comes first, so the test also shows that it keeps its place and does not shift
  // the next one to index 0.
  builder.pttTitles = {{}, {PttChapter{1, 1}, PttChapter{1, 2}, PttChapter{2, 1}}};
  builder.chains = {PgcSpec{}, PgcSpec{}};
  builder.chains[1].preCommands = 2;
  builder.chains[1].cellCount = 3;
  // The order 0, 1, 0 puts another chain between the two uses of chain 0, so recognizing a repeat
  // takes more than a look at the previous pointer.
  builder.pgcPointers = {PgcPointer{0, {}}, PgcPointer{1, {}}, PgcPointer{0, {}}};
  builder.cells.resize(3);
  // Fewer than the three cells present, to tell a reader that goes by this count from one that
  // goes by the table length.
  builder.vobCount = 2;
  // Must outlive the reader, which gets a raw pointer into it; declaring it first ensures that.
  auto node = testsupport::MakeStreamNode(builder.Build());
  VTSIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  ASSERT_TRUE(reader.IsValid());
  const VTSI* info = reader.GetInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(FromBigEndian32(info->vtsi_mat->vts_last_sector), 0x0210u);
  // 0x0210 is stored as 00 00 02 10, so index 2 holds 0x02.
  EXPECT_EQ(info->vtsi_mat->vts_last_sector[2], 0x02);  // big-endian in memory
  EXPECT_EQ(FromBigEndian32(info->vtsi_mat->vtsm_vobs_sector), 5u);
  EXPECT_EQ(FromBigEndian32(info->vtsi_mat->vtstt_vobs_sector), 7u);

  ASSERT_EQ(info->vts_ptt_srpt->titles.size(), 2u);
  EXPECT_TRUE(info->vts_ptt_srpt->titles[0].entries.empty());
  ASSERT_EQ(info->vts_ptt_srpt->titles[1].entries.size(), 3u);
  EXPECT_EQ(FromBigEndian16(info->vts_ptt_srpt->titles[1].entries[2].pgc_number), 2u);

  const VTS_PGCIT& pgcit = *info->vts_pgcit;
  ASSERT_EQ(pgcit.items.size(), 3u);
  // Fatal, because the comparisons below dereference these pointers; the repeated pointer must
  // have its chain too.
  for (const PGC_Item& item : pgcit.items) ASSERT_NE(item.pgc, nullptr);
  EXPECT_EQ(pgcit.items[0].pgc.get(), pgcit.items[2].pgc.get());  // one chain, read once for both pointers
  EXPECT_NE(pgcit.items[0].pgc.get(), pgcit.items[1].pgc.get());
  EXPECT_EQ(std::memcmp(&pgcit.items[0].pgc->header, &pgcit.items[2].pgc->header, sizeof(PGC_Header)), 0);
  const PGC& second = *pgcit.items[1].pgc;
  ASSERT_EQ(second.command_tables.size(), 1u);
  // The two pre-commands and the three cells were set above; the single post-command and the two
  // programs checked below are builder defaults.
  EXPECT_EQ(second.command_tables[0].pre_commands.size(), 2u);
  EXPECT_EQ(second.command_tables[0].post_commands.size(), 1u);
  EXPECT_EQ(second.program_map.size(), 2u);
  EXPECT_EQ(second.cell_playback.size(), 3u);
  EXPECT_EQ(second.cell_position.size(), 3u);
  // The third position carries id 3, which shows that the entries were read in order and with the
  // right spacing.
  EXPECT_EQ(second.cell_position[2].cell_id[0], 3);

  EXPECT_EQ(info->vts_c_adt->cells.size(), 2u);  // vob_count, not last_byte, decides
  EXPECT_EQ(info->vts_vobu_admap->entries.size(), 3u);
  // A middle entry, so a wrong entry size or start would show up here even if the number of
  // entries were right.
  EXPECT_EQ(FromBigEndian32(info->vts_vobu_admap->entries[1].vobu_start_sector), 40u);
}

}  // namespace
