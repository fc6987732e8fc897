// Writes a tree of folders and files as a disc image: UDF 1.02 with an ISO 9660
// and Joliet bridge, both describing the same file extents, as standalone
// DVD-Video players and DVD reading libraries expect.
//
// The work is split the way the image is: ImagePlan.h decides every sector
// (and states the placement rules), Iso9660Writer.h and UdfWriter.h size and
// write the structures of their file system, ImageOutput.h writes the file and
// commits it. The codes and the options are those of the public
// include/quarn/burner/IDataDisc.h.
//
// Safety: the image is written under a temporary name in the destination's
// folder and renamed over the destination only when complete. On any failure
// the temporary is removed, an existing destination is left as it was, and the
// result names the file and the reason. The same tree, label and timestamp give
// a byte-identical image.
//
// Sources: each file on disk is copied only while it is the file its node
// was planned with (ImageOutput.h, CopySource); one that changes fails the
// write with kImageErrorSourceChanged.
//
// Thread-safety: one call works on its own data; the caller must not change the
// tree while it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datadisc/writer/ImageTree.h"
#include "quarn/burner/IDataDisc.h"

namespace quarn::burner {
class IDataFile;
}

namespace quarn::datadisc {

// What WriteImage is given (timestamp and progress, as burner::ImageWriteOptions
// says), with what the data-disc object adds: where, which label, which mode.
struct ImageOptions : burner::ImageWriteOptions {
  std::string destination;  // UTF-8 path of the image file to write
  std::string volumeLabel;  // UTF-8; each file system records as much of it as it can; empty: "DVD_VIDEO"
  std::int32_t mode = burner::kDataDiscModeDvdVideo;
  // Sectors (0 to 15) by which VIDEO_TS starts later than it would (ImagePlan.h).
  std::int64_t videoTsShift = 0;
  VolumeIdentifiers identifiers;  // recorded beside the label
  // Not null: the image goes to this sink, in order, and `destination` only
  // names it in messages; no file is made.
  burner::ImageSink sink = nullptr;
  void* sinkContext = nullptr;
};

// Where one file's data begins in the image, in image order.
struct ImageFileStart {
  std::uint64_t offset = 0;  // bytes from the image's start
  std::string path;          // the tree path
};

struct ImageResult {
  std::uint32_t error = 0;            // 0 on success, else a burner::kImageError code or the system's
  std::string message;                // UTF-8; on failure names the file and why; empty on success
  std::uint64_t imageBytes = 0;       // size of the image (planned size when the writing failed)
  std::vector<ImageFileStart> files;  // PlanDiscImage only: every file with data, in image order
  // What readers will see otherwise than given (ImagePlan::Notes), once planned.
  std::vector<std::string> notes;
  // The label as each identifier records it, UTF-8, in the order of
  // burner::kLabelIso9660 ... kLabelUdfLogicalVolume; empty until planned.
  std::string labels[4];
};

// Writes `root` (a folder; its own name is not recorded) as an image. True on
// success. `result` may be null.
[[nodiscard]] bool WriteDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result);

// The same for a tree of data-disc nodes: folders, files of source kind 0 (a
// file on disk) or 1 (the node's stream) and fillers (kind 3). The tree is read
// once into the writer's own form; the caller keeps its references and the
// nodes are only read.
[[nodiscard]] bool WriteDiscImage(burner::IDataFile* root, const ImageOptions& options, ImageResult* result);

// The size the image of `root` would have (in result->imageBytes), without
// writing anything: what a caller needs to warn about a medium that is too
// small. False (with `result` set) when the tree cannot be written.
[[nodiscard]] bool PlanDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result);
[[nodiscard]] bool PlanDiscImage(burner::IDataFile* root, const ImageOptions& options, ImageResult* result);

// True when ToImageTree would make of `root` a tree equal to `tree`: the same
// nodes in the same order, with the same names, kinds, sizes, sources (a
// stream node: the same stream and context), times and recorded bytes.
[[nodiscard]] bool SameImageTree(burner::IDataFile* root, const ImageNode& tree);

class ImagePlan;

// The plan of a data-disc tree, kept for the next plans and writes of the
// same tree, so that a data-disc object that is asked for the size and then
// writes the image plans it once. A plan is taken again (with the label,
// timestamp and identifiers of the options then given, ImagePlan::Restamp)
// only while the tree gives the writer's tree it was made from
// (SameImageTree) and the shift of VIDEO_TS is the same; otherwise it is made
// anew. Holds the writer's tree and the plan until Forget or destruction.
class KeptImage {
 public:
  KeptImage();
  ~KeptImage();
  KeptImage(const KeptImage&) = delete;
  KeptImage& operator=(const KeptImage&) = delete;

  // As PlanDiscImage(root, options, result).
  [[nodiscard]] bool Plan(burner::IDataFile* root, const ImageOptions& options, ImageResult* result);
  // As WriteDiscImage(root, options, result).
  [[nodiscard]] bool Write(burner::IDataFile* root, const ImageOptions& options, ImageResult* result);
  void Forget();

 private:
  // The plan for `root` and `options`, kept or made; throws ImageFailure, and
  // false (with `result` set) when the tree cannot be converted.
  const ImagePlan* Take(burner::IDataFile* root, const ImageOptions& options, ImageResult* result);

  std::unique_ptr<ImageNode> tree_;  // what plan_ refers to
  std::unique_ptr<ImagePlan> plan_;
  std::int64_t videoTsShift_ = 0;
};

// The writer's tree for the data-disc tree `root`; false with `result` set when
// a node cannot be written (not a folder at the root, a kind the image cannot
// hold, a size that cannot be read, a tree nested too deeply).
[[nodiscard]] bool ToImageTree(burner::IDataFile* root, ImageNode* tree, ImageResult* result);

}  // namespace quarn::datadisc
