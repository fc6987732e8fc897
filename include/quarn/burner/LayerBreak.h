// Where a dual-layer disc may change layers.
//
// One file system spans both layers of a DVD±R DL; the break N (the sectors on
// layer 0) must be a multiple of 16 (one ECC block), and on opposite-track-path
// discs layer 1 holds no more than layer 0: total - N <= N <= layer-0 capacity.
// For video the break belongs at the first sector of a cell of a title's
// program chain, never inside an angle block or an interleaved cell; cells
// where a player pauses anyway (not seamless, an STC discontinuity, the start
// of a chapter or of a program chain) are the best places.
//
// GetLayerBreakCandidates lists the cells of every title of the last
// successful build; JudgeLayerBreak, a pure rule, gives each cell its verdict
// for a given image and medium, ranks the usable ones and picks the break
// (ChooseLayerBreak gives only the pick); JudgeLayerBreakSector judges a break
// sector a caller names; ClearLayerBreakSeamlessFlag marks the break cell not
// seamless in the result tree. Plain records, owned by the caller. Not
// thread-safe: ask while no build of the same object runs.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IVideoDVD.h"

namespace quarn::burner {

// What a cell's playback information says of it (bits of LayerBreakCandidate::flags).
enum LayerBreakCellFlag : std::uint32_t {
  kCellSeamless = 1u << 0,          // played seamlessly after the cell before
  kCellInterleaved = 1u << 1,       // part of an interleaved block
  kCellInAngleBlock = 1u << 2,      // one of the cells of an angle block
  kCellStcDiscontinuity = 1u << 3,  // the system time clock starts anew
  kCellStartsChapter = 1u << 4,     // a chapter (program) of the title starts here
  kCellStartsChain = 1u << 5,       // the first cell of its program chain
};

struct LayerBreakCandidate {
  std::int32_t titleSet;           // 1 to 99
  std::int32_t title;              // the title's number on the disc, from 1
  std::int32_t chapter;            // the chapter the cell belongs to, from 1
  std::int32_t cell;               // the cell's number in its program chain, from 1
  std::int64_t startMilliseconds;  // where the cell starts in the title, from the cells' playback times
  std::uint32_t flags;             // LayerBreakCellFlag bits
  std::int64_t sector;             // the cell's first sector, from the first sector of VIDEO_TS.IFO
  std::int32_t usable;             // 1 when a break may lie here: neither interleaved nor in an angle block
  std::int32_t preferred;          // 1 when a player pauses here anyway
};

// The cells of the titles of the last build of `dvd` (an object made by
// Library::CreateVideoDVD), title by title in the order of the title search
// table, each title's cells in playback order; menus are never candidates.
// Copies the first min(count, capacity) into `candidates` (which may be null
// when `capacity` is 0) and stores their number into `*count`: 0 after a
// failed build. False, and nothing stored, when `dvd` or `count` is null or
// `dvd` is not such an object. Reads the title sets' information files again.
QUARN_VIDEODVD_API bool GetLayerBreakCandidates(IVideoDVD* dvd, LayerBreakCandidate* candidates, std::uint32_t capacity,
                                                std::uint32_t* count);

// The bit of a cell's category byte (the first byte of its 24-byte cell
// playback entry) that marks the cell seamless, as kCellSeamless reports it.
constexpr std::uint8_t kCellCategorySeamlessBit = 0x08;

// Where the category byte of each candidate of GetLayerBreakCandidates lies:
// its byte offset in the information file of the candidate's title set
// (VTS_nn_0.IFO, and at the same offset in VTS_nn_0.BUP, its copy), in the
// same order. ClearLayerBreakSeamlessFlag writes there on copies of those
// files (a player then may pause at the cell, as at a layer change); a caller
// may show the offsets (plan --json does).
// Copies, counts and fails as GetLayerBreakCandidates.
QUARN_VIDEODVD_API bool GetLayerBreakCellCategoryBytes(IVideoDVD* dvd, std::int64_t* offsets, std::uint32_t capacity,
                                                       std::uint32_t* count);

struct LayerBreakChoice {
  std::int32_t found;          // 1 when a usable candidate makes a valid break
  std::int32_t fitsOneLayer;   // 1 when the image fits layer 0 alone: no break is needed
  std::uint32_t candidate;     // the chosen candidate's index
  std::int64_t shift;          // sectors (0 to 15) by which VIDEO_TS moves so that the break is a multiple of 16
  std::int64_t breakSector;    // N, the sectors on layer 0
  std::int64_t layer1Sectors;  // what layer 1 holds: the image's sectors (shift included) - N
};

// Chooses the break for an image of `imageSectors` whose VIDEO_TS.IFO starts at
// sector `videoTsSector`, on a medium whose layer 0 holds `layer0Capacity`
// sectors: among the usable candidates whose break satisfies
// total - N <= N <= capacity, the preferred ones first, then the one that fills
// layer 0 most. `choice->found` is 0 when none does (and `fitsOneLayer` tells
// whether any break is needed). False only when a pointer is null. The choice
// JudgeLayerBreak makes for that image with VIDEO_TS free to move and no
// VIDEO_TS.BUP to keep apart.
QUARN_VIDEODVD_API bool ChooseLayerBreak(const LayerBreakCandidate* candidates, std::uint32_t count,
                                         std::int64_t videoTsSector, std::int64_t imageSectors,
                                         std::int64_t layer0Capacity, LayerBreakChoice* choice);

// What JudgeLayerBreak is told of the image and the medium.
struct LayerBreakImage {
  std::int64_t videoTsSector;   // VIDEO_TS.IFO's first sector in the image (before any shift)
  std::int64_t backupDistance;  // sectors from VIDEO_TS.IFO to VIDEO_TS.BUP; -1 when there is no BUP
  std::int64_t imageSectors;    // the image's sectors (before any shift)
  std::int64_t layer0Capacity;  // sectors layer 0 of the medium holds
  // 1 while the image is planned: VIDEO_TS may move 0 to 15 sectors later so
  // that a cell starts a 16-sector block. 0 for an image already written: only
  // a cell that starts a block as it lies can take the break.
  std::int32_t videoTsMayMove;
};

// Why a cell cannot take the break, in the order the rule asks; the first that
// holds is the verdict's.
enum LayerBreakRefusal : std::int32_t {
  kBreakUsable = 0,  // the cell can take the break
  // The candidate is not usable (usable == 0), and its flags say why:
  kBreakInterleaved = 1,   // the cell is part of an interleaved block (kCellInterleaved)
  kBreakInAngleBlock = 2,  // the cell is one of an angle block's (kCellInAngleBlock)
  kBreakNotUsable = 3,     // neither flag: for a reason of the caller's
  kBreakOffBlock = 4,      // the image is written and the cell does not start a 16-sector block
  kBreakJoinsBackup = 5,   // the shift would put VIDEO_TS.IFO and VIDEO_TS.BUP in one 16-sector block
  kBreakPastLayer0 = 6,    // N is more than layer 0 holds
  kBreakLayer1Larger = 7,  // layer 1 would hold more than layer 0
};

// Why a player pauses at a cell anyway (bits of LayerBreakVerdict::pauses),
// from the cell's flags; a usable candidate with any of them is preferred.
enum LayerBreakPause : std::uint32_t {
  kPauseNotSeamless = 1u << 0,       // kCellSeamless is not set
  kPauseStcDiscontinuity = 1u << 1,  // kCellStcDiscontinuity
  kPauseStartsChain = 1u << 2,       // kCellStartsChain
  kPauseStartsChapter = 1u << 3,     // kCellStartsChapter
};

// One cell judged for one image on one medium.
struct LayerBreakVerdict {
  std::int64_t shift;          // sectors VIDEO_TS moves (0 to 15; always 0 for a written image)
  std::int64_t breakSector;    // N: the cell's first sector in the image with that shift
  std::int64_t layer1Sectors;  // what layer 1 then holds: the image's sectors (shift included) - N
  std::int32_t refusal;        // LayerBreakRefusal; kBreakUsable when the cell can take the break
  std::uint32_t pauses;        // LayerBreakPause bits; 0 for a seamless cell with none of them
};

// Judges every one of `count` candidates for `image`: into `verdicts` (null,
// or room for `count`), in the candidates' order. Ranks the usable ones best
// first, the rule's order (the candidates marked preferred first, then the
// larger N; equal ones in the candidates' order): their indices into `ranking` (null, or room for
// `count`) and their number into `*rankingCount` (when not null). Stores the
// best into `choice` (`found` 0 when no cell can take the break;
// `fitsOneLayer` 1 when the image fits layer 0 alone, so that no break is
// needed). False, and nothing stored, when `image` or `choice` is null or
// `candidates` is null while `count` is not 0.
QUARN_VIDEODVD_API bool JudgeLayerBreak(const LayerBreakCandidate* candidates, std::uint32_t count,
                                        const LayerBreakImage* image, LayerBreakVerdict* verdicts,
                                        std::uint32_t* ranking, std::uint32_t* rankingCount, LayerBreakChoice* choice);

// The phrase that says why a cell with `verdict` cannot take the break on a
// medium whose layer 0 holds `layer0Capacity` sectors, such as "an
// interleaved cell" or "layer 0 would hold 2,100,000 sectors, more than its
// 2,086,912" (UTF-8, no final full stop); "" for a usable cell. Copies at most
// `capacity` - 1 bytes of it and a terminating zero into `text` (which may be
// null when `capacity` is 0) and returns its whole length, so a caller can
// ask for the length first. 0, and nothing stored, when `verdict` is null.
QUARN_VIDEODVD_API std::uint32_t DescribeLayerBreakRefusal(const LayerBreakVerdict* verdict,
                                                           std::int64_t layer0Capacity, char* text,
                                                           std::uint32_t capacity);

// Why a break sector a caller names cannot be taken, in the order the rule asks.
enum LayerBreakSectorRefusal : std::int32_t {
  kBreakSectorUsable = 0,        // a usable cell starts there
  kBreakSectorNotOnBlock = 1,    // N is not a multiple of 16
  kBreakSectorPastLayer0 = 2,    // N is more than layer 0 holds
  kBreakSectorLayer1Larger = 3,  // layer 1 would hold more than layer 0
  kBreakSectorNoCell = 4,        // no cell of a title starts there
  kBreakSectorCellRefused = 5,   // the cell there cannot take the break: `cellRefusal` says why
};

constexpr std::uint32_t kLayerBreakNearest = 3;  // how many nearest usable breaks a sector's verdict lists

struct LayerBreakSectorVerdict {
  std::int32_t refusal;      // LayerBreakSectorRefusal
  std::int32_t cellRefusal;  // with kBreakSectorCellRefused, the LayerBreakRefusal of that cell; else kBreakUsable
  // With kBreakSectorUsable, the first usable candidate that starts there; with
  // kBreakSectorCellRefused, the first candidate that starts there; else 0.
  std::uint32_t candidate;
  std::int64_t shift;  // the shift of VIDEO_TS that puts that candidate's cell at N; 0 without one
  // The usable candidates whose breaks lie nearest N, nearest first (equally
  // near ones in the candidates' order): the first `nearestCount` entries.
  std::uint32_t nearestCount;
  std::uint32_t nearest[kLayerBreakNearest];
  std::int64_t nearestSectors[kLayerBreakNearest];  // their breaks
};

// Judges the break at sector `breakSector` of `image` (its N, counted as the
// image will be written, shift included) against `count` candidates, by the
// rule of JudgeLayerBreak. The image's size is taken with the shift of the
// cell there, or with none. False, and nothing stored, when `image` or
// `verdict` is null or `candidates` is null while `count` is not 0.
QUARN_VIDEODVD_API bool JudgeLayerBreakSector(const LayerBreakCandidate* candidates, std::uint32_t count,
                                              const LayerBreakImage* image, std::int64_t breakSector,
                                              LayerBreakSectorVerdict* verdict);

// What ClearLayerBreakSeamlessFlag did.
enum SeamlessFlagOutcome : std::int32_t {
  kSeamlessFlagCleared = 0,       // both copies now say the cell is not seamless
  kSeamlessFlagAlreadyClear = 1,  // the cell was not seamless: nothing changed
  kSeamlessFlagFailed = 2,        // nothing changed: `failure` and `file` say why
};

enum SeamlessFlagFailure : std::int32_t {
  kSeamlessFlagNoFailure = 0,
  kSeamlessFlagUnreadable = 1,    // `file` is not in the tree, or cannot be read
  kSeamlessFlagTooShort = 2,      // `file` ends before the category byte
  kSeamlessFlagCopiesDiffer = 3,  // VTS_nn_0.BUP holds another byte there than VTS_nn_0.IFO
};

struct SeamlessFlagResult {
  std::int32_t outcome;  // SeamlessFlagOutcome
  std::int32_t failure;  // SeamlessFlagFailure; kSeamlessFlagNoFailure unless the outcome is kSeamlessFlagFailed
  std::int32_t file;     // with a failure: 0 for VTS_nn_0.IFO, 1 for VTS_nn_0.BUP
};

// Clears the seamless bit (kCellCategorySeamlessBit) of the category byte at
// `categoryByte` (from GetLayerBreakCellCategoryBytes) of VTS_<titleSet>_0.IFO
// and of VTS_<titleSet>_0.BUP in VIDEO_TS of the result tree `root`, so that a
// player may pause at that cell as it changes layers. The folder's files are
// never changed: the two nodes become stream nodes over modified copies of
// their bytes, read once into memory (information files are small); the tree
// holds the copies as long as it holds the nodes. Both copies must hold the
// same byte there, or nothing changes. False, and nothing stored, when `root`
// or `result` is null.
QUARN_VIDEODVD_API bool ClearLayerBreakSeamlessFlag(IDataFile* root, std::int32_t titleSet, std::int64_t categoryByte,
                                                    SeamlessFlagResult* result);

}  // namespace quarn::burner
