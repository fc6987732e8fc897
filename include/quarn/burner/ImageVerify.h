// Verifying a disc image, or a disc through its device file, as a DVD-Video
// disc, whoever wrote it.
//
// A run reads what the image reader found (its file systems, their findings,
// the files with their extents), then the information files through a
// video-disc object built from the image's tree, then what a standalone player
// relies on: a UDF volume (a player finds the files through UDF only) with the
// ISO 9660 bridge beside it, /VIDEO_TS directly under the root, every VIDEO_TS file in one
// extent, below 1 GiB and named in upper case, every file at the sector its
// information files name, each information file equal to its backup copy and
// in another 16-sector block, every VOBU address on a navigation pack. The
// information files are read as the tool's check reads a folder: a menu of
// commands only named without its menu file is taken as no menu file
// (kLayoutAcceptMenuWithoutVideo, LayoutOptions.h), one phrase per such menu
// saying so.
// Optionally every file of the image is compared byte by byte with a folder.
//
// The outcome is a report: the image's file systems and size, one phrase per
// thing checked (in the order checked), the findings (each with its severity,
// a stable check name, the file, the numbers and a sentence), the files with
// their extents, and the bytes read from the image. A run that finds faults
// succeeds; only an image that cannot be opened fails. A sector of the image,
// or a file of the folder, that the system cannot read is a finding of its own
// (GetReadErrorCount), with the system's words, and no check judges what it
// could not read: a run with such findings checked less than it was to.
//
// Reference counted: Library::CreateImageVerify gives the caller one
// reference. Strings and records handed out stay valid until the next Verify,
// VerifyPath or CompareWithFolder, or the object's end. Not thread-safe apart
// from the reference count.
#pragma once

#include <cstdint>

#include "quarn/burner/DiscImage.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {

// What a run is doing when it reports progress (ImageVerifyProgressCallback).
constexpr std::uint32_t kVerifyPhaseBackups = 1;          // done, total: information files compared with their backups
constexpr std::uint32_t kVerifyPhaseNavigationPacks = 2;  // done, total: VOBU addresses looked at
constexpr std::uint32_t kVerifyPhaseFolder = 3;           // done, total: bytes compared with the folder

// Called during a run on its thread: the phase, the work done of the phase's
// total, and the item at hand (a UTF-8 image path such as
// "/VIDEO_TS/VTS_01_0.IFO", valid only during the call). Each phase that runs
// reports once with done 0 and last with done equal to total.
using ImageVerifyProgressCallback = void (*)(void* context, std::uint32_t phase, std::uint64_t done,
                                             std::uint64_t total, const char* item);

struct ImageVerifyFinding {
  std::int32_t severity;  // kDiscFindingError or kDiscFindingWarning
  const char* check;      // a stable lower-case name such as "backup-differs" or "udf-tag-crc"
  const char* file;       // the image path concerned ("/VIDEO_TS/VTS_01_0.BUP"), "" when none
  std::int64_t expected;  // the value the check wanted, -1 when none
  std::int64_t actual;    // the value found, -1 when none
  const char* text;       // one sentence (UTF-8) with the numbers, no final full stop
};

// One file of the image, as IDiscImage::GetFile gives it.
struct ImageVerifyFile {
  const char* path;           // "/VIDEO_TS/VTS_01_1.VOB"
  std::int64_t bytes;         // its length
  std::uint32_t extentCount;  // its extents (GetFileExtent)
};

// What a run is asked of a dual-layer disc. A run judges where the image, as
// it is written, may change layers (the cells of its titles that start a
// 16-sector block where layer 0 may end) when the image is larger than a
// single-layer disc holds (kSingleLayerSectors), when `dualLayer` is 1, or
// when `layerBreak` names a break to judge.
struct ImageVerifyLayerBreakRequest {
  std::int32_t dualLayer;       // 1: judge the breaks even for an image that fits one layer
  char medium[32];              // the medium's name in the phrases ("DVD+R DL"); "": "DVD+R DL"
  std::int64_t layer0Capacity;  // sectors layer 0 holds; 0: a DVD+R DL's (kDvdPlusRDlLayer0Sectors)
  std::int64_t layerBreak;      // a break N to judge ("layer-break" finding when no cell may take it); -1: none
};

// What a run found of the layer break: `judged` 0 when it judged nothing (the
// image needs one layer and nothing was asked, or its information files could
// not be laid out), else the medium, layer 0's capacity, the break asked about
// (-1: none) and whether it is usable, and the usable breaks' count
// (GetLayerBreakCell).
struct ImageVerifyLayerBreak {
  std::int32_t judged;
  const char* medium;
  std::int64_t layer0Capacity;
  std::int64_t given;
  std::int32_t givenUsable;  // 1 when `given` is usable; 0 when it is not, or none was given
  std::uint32_t usableCount;
};

// A cell where the image may change layers, best first: the cell as the
// layout lists it and the break N, its first sector in the image.
struct ImageVerifyBreakCell {
  LayerBreakCandidate cell;
  std::int64_t breakSector;
};

class IImageVerify : public quarn::ReferenceCounted {
 public:
  // Reports the progress of later runs to `callback` with `context`; null: none.
  virtual void SetProgressCallback(ImageVerifyProgressCallback callback, void* context) = 0;

  // Verifies `image`, opened by the caller with a successful Open, replacing
  // the report of an earlier run; then, when `againstFolder` is neither null nor
  // "", compares it with that folder as CompareWithFolder does. False, with an
  // empty report and GetFailureText saying why, when `image` is null or holds
  // no file system; else true, whatever the findings. The object keeps a
  // reference to `image` until the next run or its end.
  virtual bool Verify(IDiscImage* image, const char* againstFolder) = 0;
  // Opens the image file or block device at the UTF-8 path `path` with a new
  // image reader and verifies it as Verify does. False, with an empty report,
  // when it cannot be opened: GetFailureText gives the reader's sentence.
  virtual bool VerifyPath(const char* path, const char* againstFolder) = 0;
  // Compares every file of the image of the last successful run byte by byte
  // with the folder at the UTF-8 path `folder` (the folder that holds
  // VIDEO_TS), and every file of the folder with the image, adding one phrase
  // and a finding (check "against") per difference to the report. `shownAs`
  // names the folder in them; null or "": `folder` itself. False, and nothing
  // added, when there was no successful run or `folder` is null; a folder that
  // cannot be read is a finding, and so is a file of either side that the
  // system cannot read ("against-read-error" for the folder's, "read-error"
  // for the image's): it is not told as differing.
  virtual bool CompareWithFolder(const char* folder, const char* shownAs) = 0;

  // Why the last run failed, a sentence (UTF-8); "" after a successful one.
  virtual const char* GetFailureText() = 0;
  // The image's kDiscFileSystem bits, length in sectors and declared volume
  // size (-1: none declares one), as the image reader found them.
  virtual std::uint32_t GetFileSystems() = 0;
  virtual std::int64_t GetImageSectors() = 0;
  virtual std::int64_t GetVolumeSectors() = 0;
  // The image's bytes read when the run ended (by its Open and by the run),
  // plus those read by CompareWithFolder since.
  virtual std::uint64_t GetBytesRead() = 0;

  // What was checked, one phrase (UTF-8) each, in the order checked: "3
  // information files against their backup copies, byte by byte and block by
  // block". Null for an index past the end.
  virtual std::uint32_t GetCheckedCount() = 0;
  virtual const char* GetChecked(std::uint32_t index) = 0;

  // The findings in the order found. False, and nothing stored, for an index
  // past the end or a null `finding`.
  virtual std::uint32_t GetFindingCount() = 0;
  virtual bool GetFinding(std::uint32_t index, ImageVerifyFinding* finding) = 0;
  // The findings of severity kDiscFindingError, and the others.
  virtual std::uint32_t GetErrorCount() = 0;
  virtual std::uint32_t GetWarningCount() = 0;

  // The files (not folders) of the image in directory order, depth first. False,
  // and nothing stored, for an index past the end or a null record.
  virtual std::uint32_t GetFileCount() = 0;
  virtual bool GetFile(std::uint32_t index, ImageVerifyFile* file) = 0;
  virtual bool GetFileExtent(std::uint32_t index, std::uint32_t extent, DiscImageExtent* out) = 0;

  // Sets what later runs judge of a dual-layer disc (see
  // ImageVerifyLayerBreakRequest); null: the defaults (all zero, `layerBreak` -1).
  virtual void SetLayerBreakRequest(const ImageVerifyLayerBreakRequest* request) = 0;
  // The layer break of the last run. False, and nothing stored, when `out` is null.
  virtual bool GetLayerBreak(ImageVerifyLayerBreak* out) = 0;
  // The usable breaks of the last run, best first (the order the layer-break
  // rule takes them). False, and nothing stored, for an index past the end or
  // a null `out`.
  virtual bool GetLayerBreakCell(std::uint32_t index, ImageVerifyBreakCell* out) = 0;

  // The findings that say something could not be read (errors, counted in
  // GetErrorCount too): check "read-error" for a sector of the image (`actual`
  // is the sector), "against-read-error" for a file of the folder of
  // CompareWithFolder (`actual` is the byte that could not be read, -1 when
  // the file could not be opened). Each text ends in the system's words
  // ("Input/output error").
  virtual std::uint32_t GetReadErrorCount() = 0;

  void Release() override = 0;
};

}  // namespace quarn::burner
