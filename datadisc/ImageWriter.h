// Writes a tree of folders and files as a disc image: UDF 1.02 with an ISO 9660
// and Joliet bridge, both describing the same file extents, as standalone
// DVD-Video players and DVD reading libraries expect.
//
// Placement (what the DVD-Video layout relies on):
// - every file system's metadata comes before the first file;
// - the files of VIDEO_TS (under the root) come first, as players expect;
// - the files of each folder lie back to back in child-list order, each in
//   whole 2048-byte sectors and as one contiguous run; a folder's files come
//   before those of its other subfolders, which follow in child-list order;
// - a filler takes exactly size / 2048 zeroed sectors right after its preceding
//   sibling and appears in no directory;
// - the first file of VIDEO_TS (under the root) may be moved forward by up to 15
//   zeroed sectors so that VIDEO_TS.IFO and VIDEO_TS.BUP do not share a 16-sector
//   block; sector distances inside the folder never change;
// - the UDF anchor lies at sector 256 and at the last sector.
//
// Safety: the image is written under a temporary name in the destination's
// folder and renamed over the destination only when complete. On any failure
// the temporary is removed, an existing destination is left as it was, and the
// result names the file and the reason. The same tree, label and timestamp give
// a byte-identical image.
//
// Thread-safety: one call works on its own data; the caller must not change the
// tree or the source files while it runs.
#pragma once

#include <cstdint>
#include <string>

#include "datadisc/ImageTree.h"

namespace quarn::burner {
class IDataFile;
}

namespace quarn::datadisc {

// Failure codes of the writer, in the Win32 numbering the whole library uses.
// A failure the system reports (a full disk, a file size limit, a denied
// access) carries the platform layer's code for it instead (112, 223, 5, ...).
constexpr std::uint32_t kImageErrorInvalidParameter = 87;  // bad options (mode, destination)
constexpr std::uint32_t kImageErrorInvalidName = 123;      // a name no file system here can record
constexpr std::uint32_t kImageErrorFileTooLarge = 223;     // a file that needs more extents than allowed
constexpr std::uint32_t kImageErrorSourceChanged = 13;     // a source's size is not the node's size
constexpr std::uint32_t kImageErrorReadFault = 30;         // a source could not be read
constexpr std::uint32_t kImageErrorWriteFault = 29;        // the image could not be written
constexpr std::uint32_t kImageErrorFileNotFound = 2;       // a source file that is not there
constexpr std::uint32_t kImageErrorCancelled = 1223;       // the progress callback asked to stop

// The one image format written: DVD-Video (UDF 1.02 with an ISO 9660 bridge).
constexpr int kImageModeDvdVideo = 4;

// Called after each stretch written: bytes written so far and the image's
// total. Returning false stops the writing; the call then fails with
// kImageErrorCancelled.
using ImageProgress = bool (*)(void* context, std::uint64_t done, std::uint64_t total);

struct ImageOptions {
  std::string destination;  // UTF-8 path of the image file to write
  std::string volumeLabel;  // UTF-8; each file system records as much of it as it can; empty: "DVD_VIDEO"
  int mode = kImageModeDvdVideo;
  ImageProgress progress = nullptr;
  void* progressContext = nullptr;
  // Every recorded time, in seconds since 1970-01-01 UTC. Callers that honour
  // SOURCE_DATE_EPOCH pass its value here; -1 takes the current time.
  std::int64_t timestamp = -1;
};

struct ImageResult {
  std::uint32_t error = 0;       // 0 on success, else one of the codes above or the system's
  std::string message;           // UTF-8; on failure names the file and why; empty on success
  std::uint64_t imageBytes = 0;  // size of the image (planned size when the writing failed)
};

// Writes `root` (a folder; its own name is not recorded) as an image. True on
// success. `result` may be null.
bool WriteDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result);

// The same for a tree of data-disc nodes: folders, files of source kind 0 (a
// file on disk) or 1 (the node's stream) and fillers (kind 3). The caller keeps
// its references; the nodes are only read.
bool WriteDiscImage(burner::IDataFile* root, const ImageOptions& options, ImageResult* result);

// The size the image of `root` would have (in result->imageBytes), without
// writing anything: what a caller needs to warn about a medium that is too
// small. False (with `result` set) when the tree cannot be written.
bool PlanDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result);
bool PlanDiscImage(burner::IDataFile* root, const ImageOptions& options, ImageResult* result);

}  // namespace quarn::datadisc
