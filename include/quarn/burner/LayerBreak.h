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
// successful build; ChooseLayerBreak, a pure rule, picks one for a given image
// and medium. Plain records, owned by the caller. Not thread-safe: ask while no
// build of the same object runs.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"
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
// same order. What clears a cell's seamless flag on a copy of those files (a
// player then may pause at the cell, as at a layer change) writes there.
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
// whether any break is needed). False only when a pointer is null.
QUARN_VIDEODVD_API bool ChooseLayerBreak(const LayerBreakCandidate* candidates, std::uint32_t count,
                                         std::int64_t videoTsSector, std::int64_t imageSectors,
                                         std::int64_t layer0Capacity, LayerBreakChoice* choice);

}  // namespace quarn::burner
