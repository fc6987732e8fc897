// What the last build of a video-disc object found, beyond its error code: which
// file and which check refused a failed build (the diagnostic), and what a
// successful build found that may keep a player from playing the disc (the
// findings).
//
// GetLastError tells the kind of failure as a code; a program that wants to tell
// a person which file is at fault, and why, asks for the diagnostic of the same
// build. These are extensions beside IVideoDVD: IVideoDVD's virtual table and
// GetLastError stay exactly as they are, and both are reached through the
// exported functions below, which take the object the factory returned.
//
// The records are plain data of fixed size, filled by the library and owned by
// the caller. After a successful build (or before any) the diagnostic's `code`
// is NoError and its `check` is LayoutCheck::None. Not thread-safe: ask while
// no build of the same object runs.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"
#include "quarn/burner/IVideoDVD.h"

namespace quarn::burner {

// The check that failed, one value per check of the layout.
enum class LayoutCheck : std::uint32_t {
  None = 0,
  FolderUnreadable = 1,      // the folder could not be read into a tree (or no tree was given)
  VideoTsMissing = 2,        // no VIDEO_TS folder directly below the root
  FileMissing = 3,           // `file` is missing or cannot be opened
  TitleSearchTable = 4,      // VIDEO_TS.IFO: its title search pointer table is short or refused
  InformationTooShort = 5,   // `file` is too short for its own tables
  InformationBadValue = 6,   // `file` holds a refused field value
  BackupLengthDiffers = 7,   // `file` (a .BUP) differs from its .IFO in whole sectors: actual vs expected
  TitleSetCountDiffers = 8,  // distinct title set starts (actual) vs the title set count (expected)
  ManagerTooSmall = 9,       // video manager sectors (actual) smaller than needed (expected)
  MenuNotNamed = 10,         // `file` (a menu .VOB) exists but the information file names no menu
  MenuNamedButMissing = 11,  // the information file names a menu but `file` is missing
  MenuEmpty = 12,            // `file` (a menu .VOB) holds no whole sector
  NoTitleVideo = 13,         // the title set's VTS_nn_1.VOB to VTS_nn_9.VOB hold no whole sector
  TitleSetTooSmall = 14,     // title set sectors (actual) smaller than needed (expected)
  // `file` (actual bytes) holds more sectors than the layout's sector numbers
  // count (expected: the largest length in bytes they allow); a title set's
  // title files together count as its last title file
  FileTooLarge = 15,
  // `file` (a title file) is there but cannot be read: actual is 1 when it is a
  // folder, else 0. Without it the title set holds no title video.
  TitleFileUnreadable = 16,
  // `file`'s tables ask for more reading than its length can justify (a hostile
  // or broken information file); the code is its size error
  InformationBudget = 17,
  // reading `file` failed: actual is the system's code for it (Win32 numbering,
  // see SystemErrorText), 0 when its source gave none; the code is its size error
  InformationUnreadable = 18,
};

struct LayoutDiagnostic {
  std::uint32_t code;     // the VideoDVDError of the build, as GetLastError reports it
  LayoutCheck check;      // the check that failed
  std::int32_t titleSet;  // 0 for the video manager, n for title set n, -1 when none applies
  // title sets the video manager lists (kept after a successful build: the
  // disc's title set count, whatever other files VIDEO_TS holds), 0 when not known yet
  std::int32_t titleSetCount;
  char file[32];          // the file concerned ("VTS_02_0.BUP"), zero-terminated; empty when none
  std::int64_t actual;    // the value found, where the check compares numbers; else 0
  std::int64_t expected;  // the value the check required; else 0
};

// Fills `*diagnostic` for the last build of `dvd`, an object made by
// Library::CreateVideoDVD. False, and `*diagnostic` unchanged, when either
// pointer is null or `dvd` is not such an object.
QUARN_VIDEODVD_API bool GetLayoutDiagnostic(IVideoDVD* dvd, LayoutDiagnostic* diagnostic);

// The sentence (UTF-8, no final full stop) that tells a person which file and
// which check refused a build, such as "VTS_01_0.BUP is 12 sectors long, but
// VTS_01_0.IFO is 13 (title set 1 of 2)". Copies at most `capacity` - 1 bytes
// of it and a terminating zero into `text` (which may be null when `capacity`
// is 0) and returns its whole length, so a caller can ask for the length
// first. 0, and nothing stored, when `diagnostic` is null.
QUARN_VIDEODVD_API std::uint32_t DescribeLayoutDiagnostic(const LayoutDiagnostic* diagnostic, char* text,
                                                          std::uint32_t capacity);

// What a successful build found that may keep a player from playing the disc,
// one value per kind of finding. The library accepts such discs (its error
// codes stay as they are); a program decides whether to warn or to refuse.
enum class FindingKind : std::uint32_t {
  // `file` will start at sector `actual`, but `namedBy` names sector `expected`.
  // The layout counts a file that is not a whole number of sectors in whole
  // sectors (rounded down) while an image writer gives it the next whole sector,
  // so every later file moves; `cause` is the nearest earlier such file of
  // VIDEO_TS (`causeBytes` its length), empty when there is none. Starts are
  // counted as a writer lays the result tree out: each file in whole sectors
  // (its bytes rounded up), each filler as it is, from the first sector of
  // VIDEO_TS.IFO.
  FileMoved = 1,
  // Title `item` of VIDEO_TS.IFO's title search table names title set `actual`,
  // but the video manager has `expected` title sets. A player opens a title's
  // title set by its number.
  TitleSetUnknown = 2,
  // Title `item` names title set `titleSet` and gives sector `actual` as its
  // start, but that title set's information file (`file`) lies at `expected`.
  TitleSetElsewhere = 3,
  // Cell `item` of a cell address table of `file` ends at sector `actual` of
  // its video objects, which hold `expected` sectors: a video file is missing
  // or shorter than the cells say. The title video objects when `cause` is
  // empty, else the menu file `cause`.
  CellOutsideVideo = 4,
  // Entry `item` of a VOBU address map of `file` starts at sector `actual` of
  // its video objects, which hold `expected` sectors (`cause` as above).
  VobuOutsideVideo = 5,
  // `file` (a title set's menu) is named by `namedBy` but holds no whole sector
  // (`actual` bytes).
  MenuEmpty = 6,
  // `file` (a title file of title set `titleSet`) is there but cannot be read
  // (`actual` is 1 when it is a folder, else 0); the layout goes on without it,
  // so the title files after it move.
  TitleFileUnreadable = 7,
  // `file` in VIDEO_TS is no DVD-Video file, but readers can take it for the
  // DVD-Video file `cause` (there or not): the two differ only in case (readers
  // of DVD-Video discs match names without regard to case), or `file` is longer
  // than an ISO 9660 name and comes out as `cause` when cut to 8 + 3 characters.
  AmbiguousName = 8,
  // `file` (a backup copy, VIDEO_TS.BUP or VTS_nn_0.BUP) is not byte for byte
  // its information file `namedBy`: from byte `item` - 1 when the two differ
  // inside the shorter one; else (`item` 0) the copy holds `actual` bytes and
  // the information file `expected`.
  BackupDiffers = 9,
  // `file` (a backup copy) starts at sector `actual`, in the 16-sector block
  // where its information file `namedBy` ends (the block from sector
  // `expected`). Sectors count as FileMoved counts them, from the first sector
  // of VIDEO_TS.IFO; an image writer that starts VIDEO_TS.IFO on a 16-sector
  // block (as a DVD-Video image has it) gives the same blocks.
  BackupSharesBlock = 10,
  // Entry `item` of a VOBU address map of `file` names sector `actual` of its
  // video objects (`cause` as for CellOutsideVideo: empty for the title video,
  // else the menu file), and that sector holds no navigation pack. Only the
  // first few misses of a map are told one by one; then one finding with
  // `item` 0 counts the `actual` further misses of that map.
  NoNavigationPack = 11,
  // `file` in VIDEO_TS is named as a file of title set `titleSet`, but the
  // video manager lists `expected` title sets: no information file points a
  // player at it, and a reader that counts files finds a title set that is not
  // there.
  StrayTitleSetFile = 12,
  // `file` in the disc's root differs from `cause` there only in case, and
  // both are named VIDEO_TS or AUDIO_TS without regard to case: readers of
  // DVD-Video discs match names without regard to case and cannot tell the two
  // apart. `cause` is the one the layout takes (named exactly so), or, when
  // none is, another of them. `actual` is 1 when `file` is a folder, else 0.
  AmbiguousRootName = 13,
  // Reading `file` (a video file of title set `titleSet`, or VIDEO_TS.VOB)
  // failed at byte `expected`, the first sector of the VOBU that entry `item`
  // of a VOBU address map of `namedBy` names: `actual` is the system's code
  // for it (Win32 numbering, see SystemErrorText), 0 when its source gave
  // none. No navigation pack is claimed missing there, and the map's later
  // VOBUs are not read. The disc is not known to be good or bad: a program
  // tells it as what cannot be read.
  VideoUnreadable = 14,
  // Cell `item` % 256 of program chain `item` / 256 (counted from 1 through
  // the chains of its table; for a menu through its language units in order)
  // of `namedBy`'s cell playback tables gives sector `actual` as its `cause`
  // ("first VOBU start", "first ILVU end", "last VOBU start" or "last
  // sector"), which does not fit the VOBU address map of its video objects:
  // the title video when `file` is a title file (VTS_nn_1.VOB), else the menu
  // `file`. The first and last VOBU starts must be VOBU starts of the map, the
  // last sector the sector before the next VOBU start (or the video's last
  // sector), an interleaved cell's first ILVU end a sector of the cell.
  // `expected` is the sector that fits (for a VOBU start the one before, if
  // any; for a last VOBU start before the first, the first), -1 when there is
  // none; `causeBytes` is 0. Only the first few of a table are told one by
  // one; then one finding with `item` 0 counts the `actual` further ones.
  CellAddress = 15,
  // Cell `item` (as for CellAddress) is VOB `expected` / 256, cell `expected`
  // % 256 in its chain's cell position table, but the navigation pack at its
  // first sector `causeBytes` gives VOB `actual` / 256, cell `actual` % 256.
  CellIdsDiffer = 16,
  // The navigation pack at sector `causeBytes` of its video objects (`file`,
  // the video file that holds it; entry `item` of `namedBy`'s VOBU address
  // map) gives `actual` as its own block number in its `cause` ("PCI" or
  // "DSI"), where `expected` (the sector) is due. A pack without its whole
  // data search information is not judged. Counted as for CellAddress.
  NavigationPackAddress = 17,
  // The navigation pack of NavigationPackAddress names sector `actual` as its
  // `cause` ("VOBU end", "next VOBU", "previous VOBU", "next video VOBU",
  // "previous video VOBU", "forward VOBU" or "backward VOBU"), where the VOBU
  // address map requires `expected`: the sector before the next VOBU start,
  // the VOBU start after or before it, or (`expected` -1) any sector of the
  // video objects. Counted as for CellAddress.
  NavigationPackLink = 18,
  // The findings of program chains, chapters and title search pointers give a
  // second number of their place in `causeBytes`, which is no length there.
  //
  // Chapter `item` of title `causeBytes` (its number within title set
  // `titleSet`) in the part-of-title table of `file` names program chain
  // `actual`, but the title set's program chain table holds `expected`
  // chains: a player cannot start the chapter.
  ChapterChainMissing = 20,
  // Chapter `item` of title `causeBytes` of `file` (as above) names program
  // `actual` of its program chain, which has `expected` programs.
  ChapterProgramMissing = 21,
  // Program `item` of program chain `causeBytes` of `file` enters at cell
  // `actual`. When `actual` is 0 or above `expected`, `expected` is the
  // chain's cell count: the entry cell lies outside the chain's cells 1 to
  // `expected`. Otherwise `expected` is the entry cell of program `item` - 1:
  // the programs' entry cells do not ascend. A menu's chain (of the video
  // manager or of title set `titleSet`) has its menu file as `cause` and is
  // counted within its language unit; a title chain has no cause.
  ProgramEntryCell = 22,
  // Program chain `item` of `file` (`cause` as for ProgramEntryCell) counts
  // `actual` entries for one of its tables, which has room for `expected`
  // (0: the table is absent) before the chain's next table begins:
  // `causeBytes` is 1 for the program map (its programs), 2 for the cell
  // playback table and 3 for the cell position table (its cells).
  ChainTableShort = 23,
  // Title `item` of VIDEO_TS.IFO's title search table names title set
  // `titleSet` (its information file `file`). When `causeBytes` is 0, it is
  // title `actual` of that title set, whose part-of-title table holds
  // `expected` titles. Otherwise it is title `causeBytes` there and counts
  // `actual` chapters, while that title's part-of-title table holds
  // `expected`.
  TitleSearchDisagrees = 24,

  // The navigation commands of the program chains: the pre, post and cell
  // commands of every title chain, menu chain and of the first-play chain.
  // For these kinds `titleSet` is where the command lies (0 for the video
  // manager), `item` the command's number in its list (from 1), `file` the
  // information file that holds it, `namedBy` its list ("title chain 2 post",
  // "menu unit 1 chain 3 pre", "first-play chain pre") and `cause` the
  // decoded command.
  //
  // The command's target is not on the disc: `cause` is the jump, link or
  // call ("JumpTT 5", "LinkPGCN 12", "CallSS VTSM root"); `actual` is the
  // number it names (the title, chain, program, cell or chapter; the menu id
  // for a menu) and `expected` how many the disc has there, -1 for a menu or
  // the first-play chain. A player that runs it stops or goes astray.
  CommandTargetMissing = 25,
  // The command is none that a player knows: `cause` holds its 8 bytes in
  // hexadecimal.
  CommandUnknown = 26,
  // `file`, a title set's menu file, holds no whole sector (`actual` bytes),
  // and a command reaches one of its menus: `cause` is that command, `namedBy`
  // its list and `item` its number there, `expected` the title set that holds
  // it (0 for the video manager). Told instead of MenuEmpty.
  MenuReachedEmpty = 27,
};

// One finding. Plain data of fixed size, filled by the library and owned by the
// caller; the names are zero-terminated (DVD-Video names have 12 characters).
struct LayoutFinding {
  FindingKind kind;
  std::int32_t titleSet;    // 0 for the video manager, n for title set n, -1 when none applies
  std::int32_t item;        // the title, cell or map entry concerned, counted from 1; 0 when none
  char file[32];            // the file concerned ("VTS_01_0.BUP")
  char namedBy[32];         // the information file whose field is compared ("VTS_01_0.IFO"); empty when none
  char cause[32];           // a second file that explains the finding; empty when none
  std::int64_t actual;      // the value found
  std::int64_t expected;    // the value it is compared with
  std::int64_t causeBytes;  // the length of `cause` in bytes; 0 when there is none
};

// The findings of the last build of `dvd`, an object made by
// Library::CreateVideoDVD, in disc order. Copies the first min(count, capacity)
// findings into `findings` (which may be null when `capacity` is 0), stores
// their number into `*count` and, when `startsCompared` is not null, the number
// of file starts that were compared with their information files: a caller can
// tell a clean disc from one that had nothing to compare. After a failed build
// (or before any) both numbers are 0. False, and nothing stored, when `dvd` or
// `count` is null or `dvd` is not such an object.
QUARN_VIDEODVD_API bool GetLayoutFindings(IVideoDVD* dvd, LayoutFinding* findings, std::uint32_t capacity,
                                          std::uint32_t* count, std::uint32_t* startsCompared);

// The sentence for one finding, such as "VTS_02_0.IFO will start at sector
// 1450, VIDEO_TS.IFO names 1447"; copied and counted as
// DescribeLayoutDiagnostic does. 0, and nothing stored, when `finding` is null.
QUARN_VIDEODVD_API std::uint32_t DescribeLayoutFinding(const LayoutFinding* finding, char* text,
                                                       std::uint32_t capacity);

// Where the information files of the last successful build name a file of
// VIDEO_TS to start: what a reader of a written image compares with where the
// file lies. A backup copy is named by where it ends, so its start here
// counts its own length in whole sectors.
struct NamedFileStart {
  char file[32];          // "VTS_01_1.VOB"
  char namedBy[32];       // "VTS_01_0.IFO"
  std::int32_t titleSet;  // 0 for the video manager
  std::int64_t sector;    // from the first sector of VIDEO_TS.IFO
};

// The first sector of every video object unit that the VOBU address maps of the
// last successful build name (the video manager's menu map, each title set's
// menu and title maps), counted from the first sector of VIDEO_TS.IFO: each
// must hold a navigation pack.
struct VideoUnitStart {
  std::int32_t titleSet;  // 0 for the video manager
  std::int32_t menu;      // 1 for a menu's video objects, 0 for the titles'
  std::int32_t entry;     // the map's entry, from 1
  std::int64_t sector;
};

// Copy the first min(count, capacity) records into the array (which may be
// null when `capacity` is 0) and store their number into `*count`: 0 after a
// failed build. False, and nothing stored, when `dvd` or `count` is null or
// `dvd` is not an object made by Library::CreateVideoDVD.
QUARN_VIDEODVD_API bool GetNamedFileStarts(IVideoDVD* dvd, NamedFileStart* starts, std::uint32_t capacity,
                                           std::uint32_t* count);
QUARN_VIDEODVD_API bool GetVideoUnitStarts(IVideoDVD* dvd, VideoUnitStart* starts, std::uint32_t capacity,
                                           std::uint32_t* count);

// One child of the result tree's VIDEO_TS as an image writer lays it out: the
// plan of the disc that a program prints or compares, in disc order. Each
// file takes its bytes rounded up to whole sectors, each filler its own
// sectors, back to back in the order of the child list; a folder inside
// VIDEO_TS takes none here.
struct ResultFileStart {
  char file[32];         // "VTS_01_1.VOB", cut to 31 bytes; empty for a filler
  std::int32_t filler;   // 1 for a filler node (zero sectors that no directory lists), else 0
  std::int32_t folder;   // 1 for a folder, else 0
  std::int64_t start;    // its first sector, from the first sector of VIDEO_TS.IFO (negative before it)
  std::int64_t bytes;    // its length in bytes; 0 for a folder
  std::int64_t sectors;  // the whole sectors it takes: its bytes rounded up; 0 for a folder
};

// The children of the result tree's VIDEO_TS (the tree GetResultTree gives:
// after a layout that failed, the copied tree in disc order without fillers),
// as the list functions above copy them. Starts count from the first sector
// of VIDEO_TS.IFO, or from the first child when there is no VIDEO_TS.IFO; 0
// records when there is no result tree or it has no VIDEO_TS.
QUARN_VIDEODVD_API bool GetResultFileStarts(IVideoDVD* dvd, ResultFileStart* starts, std::uint32_t capacity,
                                            std::uint32_t* count);

// The number of sectors the last successful build read from the video
// objects to look at their navigation packs: each VOBU start of every VOBU
// address map once, in disc order (0 after a failed build). What a reader
// states as the cost of those checks. False, and nothing stored, when `dvd`
// or `count` is null or `dvd` is not an object made by Library::CreateVideoDVD.
QUARN_VIDEODVD_API bool GetNavigationPacksRead(IVideoDVD* dvd, std::uint64_t* count);

// What the last successful build read at the first sector of each VOBU that
// GetVideoUnitStarts lists, in the same order: 1 a navigation pack, 2 none
// (or not a whole sector), 0 not read (past the video files the layout reads
// the VOBU from, after a read that failed, or in a map the layout does not
// read). The sector read is the unit's sector within those files, laid back
// to back in whole sectors. Copied and counted as GetVideoUnitStarts does.
QUARN_VIDEODVD_API bool GetVideoUnitPacks(IVideoDVD* dvd, std::uint8_t* found, std::uint32_t capacity,
                                          std::uint32_t* count);

}  // namespace quarn::burner
