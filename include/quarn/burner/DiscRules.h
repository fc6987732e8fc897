// The rules of a DVD-Video disc that a reader of a folder and a reader of a
// written image apply alike: each finding kind's stable check name and
// severity, and the pure tests behind the findings, callable with plain bytes
// and sector numbers. The layout applies them to the folder it lays out (see
// LayoutDiagnostic.h); a program that reads an image applies the same
// functions to the image's bytes and extents, so one disc gets one answer.
//
// Every function here is pure: it reads only its arguments, keeps no state and
// is safe from any thread.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"
#include "quarn/burner/LayoutDiagnostic.h"

namespace quarn::burner {

// How much a finding stands in a player's way.
enum class FindingSeverity : std::uint32_t {
  Error = 1,    // a player reads the wrong bytes or none
  Warning = 2,  // the disc plays, but is at risk or may be read differently
};

// The stable name of the check behind `kind`, as a program prints it beside
// the finding's sentence: "placement" (FileMoved), "title-pointer"
// (TitleSetUnknown and TitleSetElsewhere), "cell-outside-video",
// "vobu-outside-video", "menu-empty", "title-file-unreadable",
// "ambiguous-name" (AmbiguousName and AmbiguousRootName), "backup-differs",
// "backup-block" (BackupSharesBlock), "navigation-pack" (NoNavigationPack),
// "stray-title-set-file", "read-error" (VideoUnreadable),
// "chapter-target" (ChapterChainMissing and ChapterProgramMissing),
// "program-entry-cell" (ProgramEntryCell), "cell-count" (ChainTableShort),
// "title-search" (TitleSearchDisagrees), "command-target"
// (CommandTargetMissing), "command-unknown" (CommandUnknown),
// "menu-reached-empty" (MenuReachedEmpty), "cell-address" (CellAddress and
// CellIdsDiffer), "navigation-pack-data" (NavigationPackAddress and
// NavigationPackLink). A static string, never null: "unknown" for a value
// this library does not know.
QUARN_VIDEODVD_API const char* FindingCheckName(FindingKind kind);

// The severity of `kind`. Errors: a file that starts elsewhere than named, a
// title pointer to no or another title set, a cell or VOBU past its video, a
// title file that cannot be read, a video sector whose reading fails, a VOBU
// without its navigation pack (a player reads other bytes than the
// information files describe), and a backup copy that differs from its
// information file (the backup is what a player falls
// back on when the information file cannot be read, so a different one plays
// another disc or none). Warnings: a backup copy in its information file's
// 16-sector block (the disc plays, but one damaged block, the unit a drive
// corrects errors in, loses both copies), an ambiguous name (in VIDEO_TS or
// in the root) and an empty menu file (readers may differ, players skip
// them), a stray title set file (no information file names it; a reader that
// counts files miscounts). Errors too: a chapter that names a program chain
// or program that is not there, a program whose entry cell lies outside its
// chain or before the previous program's, a chain table shorter than its
// count, and a title search pointer whose title or chapter count its title
// set does not hold (a player starts no chapter there, or reads another
// table's bytes as cells). Navigation commands: a command whose target is
// not on the disc and a command that reaches a menu whose menu file is empty
// are errors (a player that runs it stops there); a command of an unknown
// opcode is a warning (a static reading cannot tell what it does; a player
// may skip it). Cells and navigation packs: a cell whose first or last VOBU
// is no VOBU of the map or whose last sector is not its last VOBU's, and a
// pack whose VOBU end or links to the neighbouring VOBUs disagree with the
// map, are errors (a player seeks to bytes that are no navigation pack, or
// loses its way after the first VOBU); a pack whose own block number or
// VOB and cell ids disagree with where it lies and with the cell position
// table is a warning (players seek by the map and the links, not by these
// fields, but a player that checks them refuses the pack). Error for a value
// this library does not know.
QUARN_VIDEODVD_API FindingSeverity GetFindingSeverity(FindingKind kind);

// True when the `bytes` bytes at `sector` are one sector (kSectorSize bytes)
// that starts as a navigation pack: an MPEG-2 pack header, a system header,
// then the private stream 2 packet of the presentation control information.
// False for a null pointer or any other length.
QUARN_VIDEODVD_API bool IsNavigationPackSector(const std::uint8_t* sector, std::uint32_t bytes);

// How a backup copy compares with its information file.
struct BackupComparison {
  std::int32_t equal;            // 1 when the two are byte for byte the same
  std::int64_t firstDifference;  // the first byte at which they differ inside the shorter; -1 when none does
  std::int64_t informationBytes;
  std::int64_t backupBytes;
};

// Compares the `backupBytes` bytes of a backup copy with the
// `informationBytes` bytes of its information file. False, and nothing
// stored, when `result` is null, a length is negative, or a pointer is null
// with a length above 0.
QUARN_VIDEODVD_API bool CompareBackupCopy(const std::uint8_t* information, std::int64_t informationBytes,
                                          const std::uint8_t* backup, std::int64_t backupBytes,
                                          BackupComparison* result);

// True when a backup copy that starts at sector `backupStart` lies in the
// 16-sector block where its information file, `informationBytes` long from
// sector `informationStart`, ends (an empty information file counts as one
// sector). Sectors count from a 16-sector block boundary: an image's own
// sector numbers, or a folder's from the first sector of VIDEO_TS.IFO as an
// image writer that starts VIDEO_TS.IFO on a block lays it out. False for a
// negative argument.
QUARN_VIDEODVD_API bool BackupSharesBlock(std::int64_t informationStart, std::int64_t informationBytes,
                                          std::int64_t backupStart);

// The placement rule: compares where `named` (from GetNamedFileStarts) says
// its file starts with where it lies, `fileStart` sectors from the first
// sector of VIDEO_TS.IFO. True when the two differ: then `*finding` (when not
// null) is the FileMoved finding, with `actual` where the file lies and
// `expected` the named sector, and no cause. False when they agree or `named`
// is null.
QUARN_VIDEODVD_API bool CompareNamedStart(const NamedFileStart* named, std::int64_t fileStart, LayoutFinding* finding);

}  // namespace quarn::burner
