// The disc's rules as pure functions, with the one table of check names and
// severities that every reader of a folder or an image uses.
#include "quarn/burner/DiscRules.h"

#include <algorithm>
#include <cstring>

#include "ifo/NavigationPack.h"
#include "quarn/burner/Sector.h"

namespace quarn::burner {

namespace {

// One row gives a finding kind its check name and severity. A name doesn't identify a kind:
// "cell-address" stands for CellAddress, an error, and for CellIdsDiffer, a warning. Severity
// therefore has to be looked up by kind.
struct CheckOfKind {
  FindingKind kind;
  const char* name;
  FindingSeverity severity;
};

// The reasons for each severity are given in DiscRules.h.
constexpr CheckOfKind kChecks[] = {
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
    {FindingKind::CellAddress, "cell-address", FindingSeverity::Error},
    {FindingKind::CellIdsDiffer, "cell-address", FindingSeverity::Warning},
    {FindingKind::NavigationPackAddress, "navigation-pack-data", FindingSeverity::Warning},
    {FindingKind::NavigationPackLink, "navigation-pack-data", FindingSeverity::Error},
    {FindingKind::ChapterChainMissing, "chapter-target", FindingSeverity::Error},
    {FindingKind::ChapterProgramMissing, "chapter-target", FindingSeverity::Error},
    {FindingKind::ProgramEntryCell, "program-entry-cell", FindingSeverity::Error},
    {FindingKind::ChainTableShort, "cell-count", FindingSeverity::Error},
    {FindingKind::TitleSearchDisagrees, "title-search", FindingSeverity::Error},
    {FindingKind::CommandTargetMissing, "command-target", FindingSeverity::Error},
    {FindingKind::CommandUnknown, "command-unknown", FindingSeverity::Warning},
    {FindingKind::MenuReachedEmpty, "menu-reached-empty", FindingSeverity::Error},
};

// Walks the table in order and returns a pointer into it, valid for the life of the program. A
// kind without a row gives null, which both callers below turn into a fallback.
const CheckOfKind* Find(FindingKind kind) {
  for (const CheckOfKind& check : kChecks)
    if (check.kind == kind) return &check;
  return nullptr;
}

// One ECC block: the unit a drive reads and corrects errors in.
constexpr std::int64_t kBlockSectors = 16;

}  // namespace

const char* FindingCheckName(FindingKind kind) {
  const CheckOfKind* check = Find(kind);
  return check == nullptr ? "unknown" : check->name;
}

// A kind without a row counts as an error, so one left out of the table is reported at the graver
// level rather than as a mere warning.
FindingSeverity GetFindingSeverity(FindingKind kind) {
  const CheckOfKind* check = Find(kind);
  return check == nullptr ? FindingSeverity::Error : check->severity;
}

// The length is tested first because IsNavigationPack gets only the pointer: a short read stops
// here and its bytes are not looked at.
bool IsNavigationPackSector(const std::uint8_t* sector, std::uint32_t bytes) {
  return bytes == kSectorSize && IsNavigationPack(sector);
}

// The return value says whether the comparison could be made, not whether the copies match; that
// is in the result. When it returns false, the result is left untouched.
bool CompareBackupCopy(const std::uint8_t* information, std::int64_t informationBytes, const std::uint8_t* backup,
                       std::int64_t backupBytes, BackupComparison* result) {
  if (result == nullptr || informationBytes < 0 || backupBytes < 0) return false;
  // A null pointer is accepted only with a length of zero, so an empty file may be passed without
  // a buffer.
  if ((information == nullptr && informationBytes > 0) || (backup == nullptr && backupBytes > 0)) return false;
  const std::int64_t shorter = std::min(informationBytes, backupBytes);
  // Stays -1 while the shared length shows no difference. With 4096 and 6144 bytes whose first
  // 4096 agree, the result holds 0 for equality, -1 as the position and both lengths, which tells
  // a longer copy from a changed byte.
  std::int64_t first = -1;
  // memcmp says whether they differ at the speed of the machine; only a
  // difference is looked for byte by byte.
  if (shorter > 0 && std::memcmp(information, backup, static_cast<std::size_t>(shorter)) != 0) {
    const auto at = std::mismatch(information, information + shorter, backup);
    if (at.first != information + shorter) first = at.first - information;
  }
  *result =
      BackupComparison{first < 0 && informationBytes == backupBytes ? 1 : 0, first, informationBytes, backupBytes};
  return true;
}

// Starts are in sectors, the length in bytes. An information file of 10 sectors at 100 ends at
// 109, in block 6 (sectors 96 to 111): a backup at 110 shares that block, one at 112 starts block
// 7.
bool BackupSharesBlock(std::int64_t informationStart, std::int64_t informationBytes, std::int64_t backupStart) {
  if (informationStart < 0 || informationBytes < 0 || backupStart < 0) return false;
  // Rounds up, since a partly filled sector still takes up a whole one. An empty file counts as
  // one sector; otherwise its last sector would come before its start.
  const std::int64_t sectors = std::max<std::int64_t>((informationBytes + kSectorSize - 1) / kSectorSize, 1);
  const std::int64_t last = informationStart + sectors - 1;
  // Comparing one sector of each file is enough when the backup lies after the information file,
  // as these two are then the closest pair.
  return last / kBlockSectors == backupStart / kBlockSectors;
}

// Returns true when the file does not start where it is named to. With nothing naming it there is
// nothing to contradict, so null gives false. The finding is optional and is written only on a
// mismatch.
bool CompareNamedStart(const NamedFileStart* named, std::int64_t fileStart, LayoutFinding* finding) {
  if (named == nullptr || named->sector == fileStart) return false;
  if (finding != nullptr) {
    *finding = LayoutFinding{};
    finding->kind = FindingKind::FileMoved;
    finding->titleSet = named->titleSet;
    // Copies as many bytes as the destination holds, so the source arrays must be at least that
    // large.
    std::memcpy(finding->file, named->file, sizeof finding->file);
    std::memcpy(finding->namedBy, named->namedBy, sizeof finding->namedBy);
    // The raw copies above carry over whatever the last byte was; setting it to zero ends both
    // names even if the source filled its array.
    finding->file[sizeof finding->file - 1] = '\0';
    finding->namedBy[sizeof finding->namedBy - 1] = '\0';
    finding->actual = fileStart;
    finding->expected = named->sector;
  }
  return true;
}

}  // namespace quarn::burner
