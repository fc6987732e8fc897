// The disc's rules as pure functions, as a reader of a folder and a reader of
// an image call them: the table of check names and severities, the backup
// comparison, the 16-sector block rule and the placement comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "quarn/burner/DiscRules.h"
#include "support/DvdFolder.h"

namespace {

using quarn::burner::FindingKind;
using quarn::burner::FindingSeverity;

// Walks a table that pairs finding kinds with the name and severity expected of them. The key is
// the kind, because a name can stand for several kinds: the two ambiguous-name kinds are both
// warnings, but under cell-address CellAddress is an error and CellIdsDiffer a warning. Code that
// has just the name therefore cannot derive the severity. The last two rows cast 0 and 999 to the
// enum and pin the fallback for values without a name: "unknown", ranked as an error.
TEST(DiscRulesTest, EachFindingKindHasItsStableNameAndSeverity) {
  struct Row {
    FindingKind kind;
    const char* name;
    FindingSeverity severity;
  };
  const Row rows[] = {
      {FindingKind::FileMoved, "placement", FindingSeverity::Error},
      {FindingKind::TitleSetUnknown, "title-pointer", FindingSeverity::Error},
      {FindingKind::TitleSetElsewhere, "title-pointer", FindingSeverity::Error},
      {FindingKind::CellOutsideVideo, "cell-outside-video", FindingSeverity::Error},
      {FindingKind::VobuOutsideVideo, "vobu-outside-video", FindingSeverity::Error},
      {FindingKind::MenuEmpty, "menu-empty", FindingSeverity::Warning},
      {FindingKind::TitleFileUnreadable, "title-file-unreadable", FindingSeverity::Error},
      {FindingKind::AmbiguousName, "ambiguous-name", FindingSeverity::Warning},
      {FindingKind::BackupDiffers, "backup-differs", FindingSeverity::Error},
      {FindingKind::BackupSharesBlock, "backup-block", FindingSeverity::Warning},
      {FindingKind::NoNavigationPack, "navigation-pack", FindingSeverity::Error},
      {FindingKind::StrayTitleSetFile, "stray-title-set-file", FindingSeverity::Warning},
      {FindingKind::AmbiguousRootName, "ambiguous-name", FindingSeverity::Warning},
      {FindingKind::VideoUnreadable, "read-error", FindingSeverity::Error},
      {FindingKind::ChapterChainMissing, "chapter-target", FindingSeverity::Error},
      {FindingKind::ChapterProgramMissing, "chapter-target", FindingSeverity::Error},
      {FindingKind::ProgramEntryCell, "program-entry-cell", FindingSeverity::Error},
      {FindingKind::ChainTableShort, "cell-count", FindingSeverity::Error},
      {FindingKind::TitleSearchDisagrees, "title-search", FindingSeverity::Error},
      {FindingKind::CommandTargetMissing, "command-target", FindingSeverity::Error},
      {FindingKind::CommandUnknown, "command-unknown", FindingSeverity::Warning},
      {FindingKind::MenuReachedEmpty, "menu-reached-empty", FindingSeverity::Error},
      {FindingKind::CellAddress, "cell-address", FindingSeverity::Error},
      {FindingKind::CellIdsDiffer, "cell-address", FindingSeverity::Warning},
      {FindingKind::NavigationPackAddress, "navigation-pack-data", FindingSeverity::Warning},
      {FindingKind::NavigationPackLink, "navigation-pack-data", FindingSeverity::Error},
      {static_cast<FindingKind>(0), "unknown", FindingSeverity::Error},
      {static_cast<FindingKind>(999), "unknown", FindingSeverity::Error},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(quarn::burner::FindingCheckName(row.kind), row.name);
    EXPECT_EQ(quarn::burner::GetFindingSeverity(row.kind), row.severity);
  }
}

// The return value says whether a comparison could be made, and the verdict goes into the result.
// That is why the table asserts true even for copies that differ.
TEST(DiscRulesTest, ABackupCopyIsComparedByteForByte) {
  struct Case {
    const char* what;
    std::string information;
    std::string backup;
    int equal;
    // Zero-based offset of the first differing byte within the length both copies have, or -1 if
    // that common part matches. A length difference alone leaves it at -1, so -1 does not mean
    // equal: "abc" against "abcdef" gives equal 0 and offset -1, while "abcdef" against "aXc"
    // gives offset 1.
    std::int64_t firstDifference;
  };
  const Case cases[] = {
      {"the same bytes", "abcdef", "abcdef", 1, -1},
      {"both empty", "", "", 1, -1},
      {"one byte changed", "abcdef", "abcXef", 0, 3},
      {"the first byte changed", "abcdef", "Xbcdef", 0, 0},
      {"a longer copy that begins with the information file", "abc", "abcdef", 0, -1},
      {"a shorter copy", "abcdef", "abc", 0, -1},
      {"shorter and different", "abcdef", "aXc", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quarn::burner::BackupComparison result{};
    ASSERT_TRUE(quarn::burner::CompareBackupCopy(
        reinterpret_cast<const std::uint8_t*>(c.information.data()), static_cast<std::int64_t>(c.information.size()),
        reinterpret_cast<const std::uint8_t*>(c.backup.data()), static_cast<std::int64_t>(c.backup.size()), &result));
    EXPECT_EQ(result.equal, c.equal);
    EXPECT_EQ(result.firstDifference, c.firstDifference);
    // Both sizes are reported whatever the verdict, so a caller can tell a length mismatch from a
    // changed byte when the offset is -1.
    EXPECT_EQ(result.informationBytes, static_cast<std::int64_t>(c.information.size()));
    EXPECT_EQ(result.backupBytes, static_cast<std::int64_t>(c.backup.size()));
  }
  // Seven is neither verdict, 0 or 1, so a refused call that wrote its verdict here would show.
  quarn::burner::BackupComparison untouched{7, 7, 7, 7};
  const std::uint8_t byte = 0;
  EXPECT_FALSE(quarn::burner::CompareBackupCopy(&byte, 1, &byte, 1, nullptr));
  // A null buffer is refused when its size claims bytes to read; with size 0, as further down, it
  // is a valid empty file.
  EXPECT_FALSE(quarn::burner::CompareBackupCopy(nullptr, 1, &byte, 1, &untouched));
  EXPECT_FALSE(quarn::burner::CompareBackupCopy(&byte, -1, &byte, 1, &untouched));
  EXPECT_EQ(untouched.equal, 7);
  EXPECT_TRUE(quarn::burner::CompareBackupCopy(nullptr, 0, nullptr, 0, &untouched));
  EXPECT_EQ(untouched.equal, 1);
}

// What counts is the block of the information file's last sector, not of its first. With start 20
// and three sectors the last one is 22, in block 1 (sectors 16 to 31), so a backup at 31 shares it
// and one at 32 does not. With start 0 and 16 * 2048 + 1 bytes the file takes 17 sectors and ends
// in sector 16, so a backup at 17 shares block 1 although the file began in block 0.
TEST(DiscRulesTest, ABackupCopySharesABlockWhenItStartsInTheBlockWhereItsInformationFileEnds) {
  struct Case {
    std::int64_t informationStart;
    std::int64_t informationBytes;
    std::int64_t backupStart;
    // False also stands for refused input, here a negative start or size.
    bool shares;
  };
  const Case cases[] = {
      {0, 2 * 2048, 2, true},        // back to back in block 0
      {0, 2 * 2048, 16, false},      // the next block
      {0, 2 * 2048 + 1, 3, true},    // a partial last sector counts whole
      {0, 16 * 2048, 16, false},     // the information file fills block 0
      {0, 16 * 2048 + 1, 17, true},  // ... and one byte into block 1
      {5, 0, 5, true},               // an empty information file counts as one sector
      {20, 3 * 2048, 31, true},      // in the middle of the disc
      {20, 3 * 2048, 32, false},
      {-1, 2048, 1, false},  // refused
      {0, -1, 1, false},
      {0, 2048, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.informationStart) + " " + std::to_string(c.informationBytes) + " " +
                 std::to_string(c.backupStart));
    EXPECT_EQ(quarn::burner::BackupSharesBlock(c.informationStart, c.informationBytes, c.backupStart), c.shares);
  }
}

// True means the file lies elsewhere than named, and the finding is filled in just for that case.
TEST(DiscRulesTest, ANamedStartIsComparedWithWhereTheFileLies) {
  quarn::burner::NamedFileStart named{};
  std::strcpy(named.file, "VTS_01_1.VOB");
  std::strcpy(named.namedBy, "VTS_01_0.IFO");
  named.titleSet = 1;
  named.sector = 580;
  quarn::burner::LayoutFinding finding{};
  // A marker that shows whether the call wrote to the finding: it has to survive the agreeing call
  // and be reset to 0 by the differing one.
  finding.item = 99;
  EXPECT_FALSE(quarn::burner::CompareNamedStart(&named, 580, &finding));
  EXPECT_EQ(finding.item, 99) << "untouched where the two agree";
  ASSERT_TRUE(quarn::burner::CompareNamedStart(&named, 581, &finding));
  EXPECT_EQ(finding.kind, FindingKind::FileMoved);
  EXPECT_EQ(finding.titleSet, 1);
  EXPECT_EQ(finding.item, 0);
  EXPECT_STREQ(finding.file, "VTS_01_1.VOB");
  EXPECT_STREQ(finding.namedBy, "VTS_01_0.IFO");
  // The actual value is the sector where the file lies, the expected one the sector the
  // information file names; swapping them would reverse the message.
  EXPECT_EQ(finding.actual, 581);
  EXPECT_EQ(finding.expected, 580);
  EXPECT_STREQ(finding.cause, "");
  // A file lying before its named start is a difference too, and the finding may be null when the
  // caller needs just the answer.
  EXPECT_TRUE(quarn::burner::CompareNamedStart(&named, 579, nullptr));
  // Without a named start there is nothing to compare, so the answer is false, the same as for
  // agreement.
  EXPECT_FALSE(quarn::burner::CompareNamedStart(nullptr, 579, &finding));
}

TEST(DiscRulesTest, OnlyOneWholeSectorIsTestedForANavigationPack) {
  const std::string pack = testsupport::NavigationPackSector();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pack.data());
  EXPECT_TRUE(quarn::burner::IsNavigationPackSector(bytes, 2048));
  // The same bytes, declared one short of a sector, are rejected, so a caller has to pass a full
  // 2048 bytes.
  EXPECT_FALSE(quarn::burner::IsNavigationPackSector(bytes, 2047));
  EXPECT_FALSE(quarn::burner::IsNavigationPackSector(nullptr, 2048));
}

}  // namespace
