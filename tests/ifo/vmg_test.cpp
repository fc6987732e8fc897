// The video manager reader: every checked field of VMGI_MAT, TT_SRPT and
// VTS_ATRT at its boundary, and the title-search flag.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ifo/BigEndian.h"
#include "ifo/ParseOutcome.h"

namespace {

using ifotest::ParseVmg;
using ifotest::Result;
using testsupport::VmgIfoBuilder;

// Checks of the video manager parser, driven mostly by tables. A row names a situation, edits a
// default VmgIfoBuilder and gives the result and the title-search flag that the parse must report.
// One parameterized test runs the three tables and builds a fresh image for each row, so rows
// share no state. Two further tests cut a good image at chosen lengths and read stored fields back
// through VMGMIfoFileImpl. In the expectations the flag is true just where the parse stops in
// TT_SRPT, and false for failures before or after that table and for success.
struct VmgCase {
  const char* name;
  std::function<void(VmgIfoBuilder&)> edit;
  Result expected;
  bool titleSearch;
};

// The builder's file: VMGI_MAT in sector 0, TT_SRPT in 1, VTS_ATRT in 2, so
// vmgi_last_sector is 2 and vmg_last_sector 5.
constexpr std::uint32_t kVmgiLast = 2;

// Rows mostly come in pairs, the last accepted value beside the first refused one. With the
// information file in sectors 0 to 2, vmgi_mat_last_byte may reach 3 * 2048 - 1 = 6143, and 6144
// is refused. Table sectors may equal vmgi_last_sector, but the menu VOBs must start after it and
// before vmg_last_sector, so 3 and 4 pass while 2 and 5 fail. The flag is false throughout,
// because a refusal here comes before the title table is read.
const VmgCase kVmgiMatCases[] = {
    {"builder default", [](VmgIfoBuilder&) {}, Result::Valid, false},
    {"identifier of a title set", [](VmgIfoBuilder& b) { b.identifier = "DVDVIDEO-VTS"; }, Result::ValueError, false},
    {"identifier in lower case", [](VmgIfoBuilder& b) { b.identifier = "dvdvideo-vmg"; }, Result::ValueError, false},
    {"vmg_last_sector 0", [](VmgIfoBuilder& b) { b.vmgLastSector = 0; }, Result::ValueError, false},
    {"vmgi_last_sector 0", [](VmgIfoBuilder& b) { b.vmgiLastSector = 0; }, Result::ValueError, false},
    {"vmg_last_sector = 2 x vmgi_last_sector", [](VmgIfoBuilder& b) { b.vmgLastSector = 2 * kVmgiLast; }, Result::Valid,
     false},
    {"vmg_last_sector = 2 x vmgi_last_sector - 1", [](VmgIfoBuilder& b) { b.vmgLastSector = 2 * kVmgiLast - 1; },
     Result::ValueError, false},
    {"2 x vmgi_last_sector wraps in 32 bits",
     [](VmgIfoBuilder& b) {
       // Twice 0x80000001 is 0x100000002, which 32-bit arithmetic would cut down to 2. With
       // vmg_last_sector also 2, a wrapped comparison would accept the file, so this row passes
       // only if the doubling is done without loss.
       b.vmgiLastSector = 0x80000001u;
       b.vmgLastSector = 2;
     },
     Result::ValueError, false},
    {"volume_count 0", [](VmgIfoBuilder& b) { b.volumeCount = 0; }, Result::ValueError, false},
    {"volume_number 0", [](VmgIfoBuilder& b) { b.volumeNumber = 0; }, Result::ValueError, false},
    {"volume_number = volume_count",
     [](VmgIfoBuilder& b) {
       // Raising the count to 3 keeps this row apart from the default, and 3 of 3 is the highest
       // volume number accepted.
       b.volumeCount = 3;
       b.volumeNumber = 3;
     },
     Result::Valid, false},
    {"volume_number = volume_count + 1",
     [](VmgIfoBuilder& b) {
       // The number is one above the count. Both values are nonzero, so the refusal has to come
       // from comparing them and not from the zero checks.
       b.volumeCount = 3;
       b.volumeNumber = 4;
     },
     Result::ValueError, false},
    {"side_id 0", [](VmgIfoBuilder& b) { b.sideId = 0; }, Result::ValueError, false},
    {"side_id 2", [](VmgIfoBuilder& b) { b.sideId = 2; }, Result::Valid, false},
    {"side_id 3", [](VmgIfoBuilder& b) { b.sideId = 3; }, Result::ValueError, false},
    {"title_set_count 0x0100: only the low byte counts", [](VmgIfoBuilder& b) { b.titleSetCount = 0x0100; },
     Result::ValueError, false},
    {"title_set_count 0x0101", [](VmgIfoBuilder& b) { b.titleSetCount = 0x0101; }, Result::Valid, false},
    {"vmgi_mat_last_byte 1023",
     [](VmgIfoBuilder& b) {
       // The first-play offset has to lie below vmgi_mat_last_byte. Zero does so even for 1023,
       // which leaves the too small last byte as the reason for the refusal.
       b.vmgiMatLastByte = 1023;
       b.firstPlayPgcOffset = 0;
     },
     Result::ValueError, false},
    {"vmgi_mat_last_byte 1024",
     [](VmgIfoBuilder& b) {
       // Both fields sit on their limits at once: 1024 is the smallest accepted last byte, and
       // 1023 is the largest offset still below it.
       b.vmgiMatLastByte = 1024;
       b.firstPlayPgcOffset = 1023;
     },
     Result::Valid, false},
    {"vmgi_mat_last_byte in the last sector of the file",
     [](VmgIfoBuilder& b) { b.vmgiMatLastByte = (kVmgiLast + 1) * 2048 - 1; }, Result::Valid, false},
    {"vmgi_mat_last_byte past the information file",
     [](VmgIfoBuilder& b) { b.vmgiMatLastByte = (kVmgiLast + 1) * 2048; }, Result::ValueError, false},
    {"first_play_pgc_offset = vmgi_mat_last_byte", [](VmgIfoBuilder& b) { b.firstPlayPgcOffset = 0x4FB; },
     Result::ValueError, false},
    {"first_play_pgc_offset = vmgi_mat_last_byte - 1", [](VmgIfoBuilder& b) { b.firstPlayPgcOffset = 0x4FA; },
     Result::Valid, false},
    {"vmgm_vobs_sector = vmgi_last_sector", [](VmgIfoBuilder& b) { b.vmgmVobsSector = kVmgiLast; }, Result::ValueError,
     false},
    {"vmgm_vobs_sector = vmgi_last_sector + 1", [](VmgIfoBuilder& b) { b.vmgmVobsSector = kVmgiLast + 1; },
     Result::Valid, false},
    {"vmgm_vobs_sector = vmg_last_sector - 1", [](VmgIfoBuilder& b) { b.vmgmVobsSector = 4; }, Result::Valid, false},
    {"vmgm_vobs_sector = vmg_last_sector", [](VmgIfoBuilder& b) { b.vmgmVobsSector = 5; }, Result::ValueError, false},
    {"tt_srpt_sector 0", [](VmgIfoBuilder& b) { b.ttSrptSector = 0; }, Result::ValueError, false},
    {"tt_srpt_sector past vmgi_last_sector", [](VmgIfoBuilder& b) { b.ttSrptSector = kVmgiLast + 1; },
     Result::ValueError, false},
    {"vmgm_pgci_ut_sector = vmgi_last_sector", [](VmgIfoBuilder& b) { b.vmgmPgciUtSector = kVmgiLast; }, Result::Valid,
     false},
    {"vmgm_pgci_ut_sector past it", [](VmgIfoBuilder& b) { b.vmgmPgciUtSector = kVmgiLast + 1; }, Result::ValueError,
     false},
    {"ptl_mait_sector = vmgi_last_sector", [](VmgIfoBuilder& b) { b.ptlMaitSector = kVmgiLast; }, Result::Valid, false},
    {"ptl_mait_sector past it", [](VmgIfoBuilder& b) { b.ptlMaitSector = kVmgiLast + 1; }, Result::ValueError, false},
    {"vts_atrt_sector 0", [](VmgIfoBuilder& b) { b.vtsAtrtSector = 0; }, Result::ValueError, false},
    {"vts_atrt_sector past vmgi_last_sector", [](VmgIfoBuilder& b) { b.vtsAtrtSector = kVmgiLast + 1; },
     Result::ValueError, false},
    {"txtdt_mgi_sector = vmgi_last_sector", [](VmgIfoBuilder& b) { b.txtdtMgiSector = kVmgiLast; }, Result::Valid,
     false},
    {"txtdt_mgi_sector past it", [](VmgIfoBuilder& b) { b.txtdtMgiSector = kVmgiLast + 1; }, Result::ValueError, false},
    {"vmgm_c_adt_sector = vmgi_last_sector", [](VmgIfoBuilder& b) { b.vmgmCAdtSector = kVmgiLast; }, Result::Valid,
     false},
    {"vmgm_c_adt_sector past it", [](VmgIfoBuilder& b) { b.vmgmCAdtSector = kVmgiLast + 1; }, Result::ValueError,
     false},
    {"vmgm_vobu_admap_sector = vmgi_last_sector", [](VmgIfoBuilder& b) { b.vmgmVobuAdmapSector = kVmgiLast; },
     Result::Valid, false},
    {"vmgm_vobu_admap_sector past it", [](VmgIfoBuilder& b) { b.vmgmVobuAdmapSector = kVmgiLast + 1; },
     Result::ValueError, false},
    {"one menu audio stream", [](VmgIfoBuilder& b) { b.menuAudioStreamCount = 1; }, Result::Valid, false},
    {"two menu audio streams", [](VmgIfoBuilder& b) { b.menuAudioStreamCount = 2; }, Result::ValueError, false},
    {"menu audio count 0x0100: the high byte is not examined", [](VmgIfoBuilder& b) { b.menuAudioStreamCount = 0x100; },
     Result::Valid, false},
    {"one menu sub-picture stream", [](VmgIfoBuilder& b) { b.menuSubpictureStreamCount = 1; }, Result::Valid, false},
    {"two menu sub-picture streams", [](VmgIfoBuilder& b) { b.menuSubpictureStreamCount = 2; }, Result::ValueError,
     false},
};

// TT_SRPT rows, in which the flag is true exactly where the result is an error. The table is an
// 8-byte header followed by 12-byte entries, so one title ends at byte 8 + 12 - 1 = 19, and a
// last_byte of 18 leaves one byte too few. The row with count 0xFFFF expects a size error although
// the count is also out of range: running out of file while reading entries takes precedence over
// the range check.
const VmgCase kTitleSearchCases[] = {
    {"title_count 0", [](VmgIfoBuilder& b) { b.titleCount = 0; }, Result::ValueError, true},
    {"99 titles", [](VmgIfoBuilder& b) { b.titles.assign(99, testsupport::VmgTitle{}); }, Result::Valid, false},
    {"100 titles", [](VmgIfoBuilder& b) { b.titles.assign(100, testsupport::VmgTitle{}); }, Result::ValueError, true},
    {"one title, last_byte 19", [](VmgIfoBuilder& b) { b.ttSrptLastByte = 19; }, Result::Valid, false},
    {"one title, last_byte 18", [](VmgIfoBuilder& b) { b.ttSrptLastByte = 18; }, Result::ValueError, true},
    {"last_byte 0: negative room", [](VmgIfoBuilder& b) { b.ttSrptLastByte = 0; }, Result::ValueError, true},
    {"last_byte 0xFFFFFFFF: negative as a signed value", [](VmgIfoBuilder& b) { b.ttSrptLastByte = 0xFFFFFFFFu; },
     Result::ValueError, true},
    {"9 angles", [](VmgIfoBuilder& b) { b.titles[0].angleCount = 9; }, Result::Valid, false},
    {"0 angles", [](VmgIfoBuilder& b) { b.titles[0].angleCount = 0; }, Result::ValueError, true},
    {"10 angles", [](VmgIfoBuilder& b) { b.titles[0].angleCount = 10; }, Result::ValueError, true},
    {"0 chapters", [](VmgIfoBuilder& b) { b.titles[0].chapterCount = 0; }, Result::Valid, false},
    {"999 chapters", [](VmgIfoBuilder& b) { b.titles[0].chapterCount = 999; }, Result::Valid, false},
    {"1000 chapters", [](VmgIfoBuilder& b) { b.titles[0].chapterCount = 1000; }, Result::ValueError, true},
    {"title set 0", [](VmgIfoBuilder& b) { b.titles[0].titleSetNumber = 0; }, Result::ValueError, true},
    {"title set 99", [](VmgIfoBuilder& b) { b.titles[0].titleSetNumber = 99; }, Result::Valid, false},
    {"title set 100", [](VmgIfoBuilder& b) { b.titles[0].titleSetNumber = 100; }, Result::ValueError, true},
    {"title set title 0", [](VmgIfoBuilder& b) { b.titles[0].titleSetTitleNumber = 0; }, Result::ValueError, true},
    {"title set title 99", [](VmgIfoBuilder& b) { b.titles[0].titleSetTitleNumber = 99; }, Result::Valid, false},
    {"title set title 100", [](VmgIfoBuilder& b) { b.titles[0].titleSetTitleNumber = 100; }, Result::ValueError, true},
    {"a bad second title after a good first",
     [](VmgIfoBuilder& b) {
       // The resize leaves the first title at its good defaults, so the row fails only if the
       // checks go on beyond entry 0.
       b.titles.resize(2);
       b.titles[1].angleCount = 0;
     },
     Result::ValueError, true},
    {"entries run past the end of the file, count also out of range", [](VmgIfoBuilder& b) { b.titleCount = 0xFFFF; },
     Result::SizeError, true},
    {"TT_SRPT beyond the end of the file",
     [](VmgIfoBuilder& b) {
       // The two last-sector fields are raised so that sector 40 passes the VMGI_MAT checks: 40 is
       // not past 50, and 200 is at least 2 x 50. The failure then comes from reading at byte 40 *
       // 2048 = 81920, beyond the image, and is a size error instead of a value error.
       b.vmgiLastSector = 50;
       b.vmgLastSector = 200;
       b.ttSrptSector = 40;
     },
     Result::SizeError, true},
};

// VTS_ATRT rows. The titles have been read by then, so the flag is back to false even where the
// parse fails. Record offsets count from the start of the table: 2048 from sector 2 is byte 6144,
// just past the three sectors of the information file.
const VmgCase kAttributeCases[] = {
    {"title_set_count 0: no records read", [](VmgIfoBuilder& b) { b.attributeRecords = 0; }, Result::Valid, false},
    {"title_set_count 99, every offset at one record",
     [](VmgIfoBuilder& b) {
       // The offset is the 8-byte header plus 99 offsets of 4 bytes, 404, which is the first byte
       // after the offset list. Sharing one record among all 99 is accepted, so the reader must
       // not demand distinct or increasing offsets.
       b.atrtTitleSetCount = 99;
       b.atrOffsets.assign(99, 8 + 4 * 99);
     },
     Result::Valid, false},
    {"title_set_count 100", [](VmgIfoBuilder& b) { b.atrtTitleSetCount = 100; }, Result::ValueError, false},
    {"a record beyond the end of the file", [](VmgIfoBuilder& b) { b.atrOffsets = {2048}; }, Result::SizeError, false},
    {"VTS_ATRT beyond the end of the file",
     [](VmgIfoBuilder& b) {
       // As in the TT_SRPT row, the larger last sectors let sector 40 through the VMGI_MAT checks.
       // TT_SRPT stays where it was and parses, which is why the flag is expected to be false
       // here.
       b.vmgiLastSector = 50;
       b.vmgLastSector = 200;
       b.vtsAtrtSector = 40;
     },
     Result::SizeError, false},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of VmgCase.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const VmgCase& c, std::ostream* out) { *out << c.name; }

// Adds nothing to the gtest base. One fixture serves the three tables, so a new row needs no new
// test code.
class VmgTableTest : public ::testing::TestWithParam<VmgCase> {};

TEST_P(VmgTableTest, ParsesToTheExpectedState) {
  const VmgCase& c = GetParam();
  VmgIfoBuilder builder;
  // The edit must come before Build, which turns the builder's fields into the bytes that are
  // parsed.
  c.edit(builder);
  const ifotest::Outcome outcome = ParseVmg(builder.Build());
  // Opening is expected to succeed even in rows whose content is refused; the verdict on the
  // content is in the result. The checks are EXPECT and not ASSERT, so one failing row reports
  // each mismatch.
  EXPECT_TRUE(outcome.opened) << c.name;
  EXPECT_TRUE(outcome.consistent) << c.name << ": " << outcome;
  EXPECT_EQ(outcome.result, c.expected) << c.name << ": " << outcome;
  EXPECT_EQ(outcome.titleSearch, c.titleSearch) << c.name << ": " << outcome;
}

// The first argument is the prefix that tells the three runs of the same test apart, so it must be
// unique. gtest allows only letters, digits and underscores in a parameter name and wants it
// unique within the run; the row names contain spaces and signs, hence the name generator as last
// argument.
INSTANTIATE_TEST_SUITE_P(VMGI_MAT, VmgTableTest, ::testing::ValuesIn(kVmgiMatCases), ifotest::CaseName<VmgCase>);
INSTANTIATE_TEST_SUITE_P(TT_SRPT, VmgTableTest, ::testing::ValuesIn(kTitleSearchCases), ifotest::CaseName<VmgCase>);
INSTANTIATE_TEST_SUITE_P(VTS_ATRT, VmgTableTest, ::testing::ValuesIn(kAttributeCases), ifotest::CaseName<VmgCase>);

// The file cut at every length that matters: before the management table is
// complete it is a size error of VMGI_MAT, after it one of TT_SRPT.
TEST(VmgReader, TruncatedFilesAreSizeErrors) {
  const std::string full = VmgIfoBuilder().Build();
  struct Cut {
    std::size_t length;
    bool titleSearch;
  };
  // Lengths are chosen one byte short of something. 347 misses the end of VMGI_MAT, which 348
  // completes. 2048 + 8 + 11 holds the TT_SRPT header and 11 of the 12 bytes of its title. 2 *
  // 2048 + 8 ends after the VTS_ATRT header, before its record offset, and the last cut leaves 775
  // of the 776 record bytes. The two cuts in VTS_ATRT expect the flag to be false again.
  for (const Cut cut : {Cut{0, false}, Cut{347, false}, Cut{348, true}, Cut{2048 + 8 + 11, true},
                        Cut{2 * 2048 + 8, false}, Cut{2 * 2048 + 12 + 775, false}}) {
    const ifotest::Outcome outcome = ParseVmg(full.substr(0, cut.length));
    EXPECT_EQ(outcome.result, Result::SizeError) << cut.length << ": " << outcome;
    EXPECT_EQ(outcome.titleSearch, cut.titleSearch) << cut.length;
    EXPECT_TRUE(outcome.consistent) << cut.length;
  }
  // One byte more than the last cut completes the record, at 4884 bytes. The file need not be
  // padded to a whole sector to be valid.
  EXPECT_EQ(ParseVmg(full.substr(0, 2 * 2048 + 12 + 776)).result, Result::Valid);
}

// The fields that the video manager layout reads, through the record.
TEST(VmgReader, RecordKeepsTheFileBytes) {
  VmgIfoBuilder builder;
  builder.titles.resize(3);
  // Titles 0 and 1 share a start sector while title 2 differs, so a reader that returned the wrong
  // entry for index 2 would be noticed.
  builder.titles[0].titleSetStartSector = 0x3B;
  builder.titles[1].titleSetStartSector = 0x3B;
  builder.titles[2].titleSetStartSector = 0x0210;
  builder.titles[2].titleSetNumber = 2;
  builder.titleSetCount = 0x0102;
  builder.vmgmVobsSector = 3;
  // Four different bytes make a swapped or shifted read visible, which a small number with leading
  // zeros might hide.
  builder.vmgLastSector = 0x12345678;
  // Declared before the reader, which is handed a raw pointer into it, so that it is destroyed
  // after the reader.
  auto node = testsupport::MakeStreamNode(builder.Build());
  VMGMIfoFileImpl reader;
  // Fatal checks from here to the null test, because the lines below dereference the record.
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  ASSERT_TRUE(reader.IsValid());
  const VMGI* info = reader.GetInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(FromBigEndian32(info->vmgi_mat->vmg_last_sector), 0x12345678u);
  EXPECT_EQ(info->vmgi_mat->vmg_last_sector[0], 0x12);  // kept big-endian, as in the file
  EXPECT_EQ(FromBigEndian32(info->vmgi_mat->vmgi_last_sector), 2u);
  // The count was written as 0x0102, so index 1 is the low byte, the one that the range check in
  // the table above looks at.
  EXPECT_EQ(info->vmgi_mat->title_set_count[1], 2);
  EXPECT_EQ(FromBigEndian32(info->vmgi_mat->vmgm_vobs_sector), 3u);
  ASSERT_EQ(info->tt_srpt->titles.size(), 3u);
  EXPECT_EQ(FromBigEndian32(info->tt_srpt->titles[2].title_set_start_sector), 0x0210u);
  EXPECT_EQ(info->tt_srpt->titles[2].title_set_number[0], 2);
  // One record, although VMGI_MAT gives 2 in the low byte of its count: the reader does not
  // compare the two tables.
  ASSERT_EQ(info->vts_atrt->records.size(), 1u);
  EXPECT_EQ(FromBigEndian32(info->vts_atrt->records[0].last_byte), 775u);
  // Covers the information file alone, sectors 0 to 2, and not the range up to vmg_last_sector.
  EXPECT_EQ(reader.GetSizeInSectors(), 3);
  EXPECT_EQ(reader.GetDataFile(), node->node.get());
}

}  // namespace
