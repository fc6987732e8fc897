// The plain tree the image writer works on: folders, files and filler runs,
// each with its name, its size and where its bytes come from.
//
// The writer never changes a tree; the caller owns it and keeps it alive while
// an image is written. A tree of data-disc nodes is turned into this form by
// ToImageTree in ImageWriter.h.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datadisc/tree/SourceState.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

// What the ISO 9660 and Joliet volume descriptors record beside the label
// (UTF-8; empty: spaces), as burner::VolumeIdentifiers gives it.
struct VolumeIdentifiers {
  std::string application;
  std::string system;
  std::string publisher;
  std::string dataPreparer;
  std::string volumeSet;
  std::uint16_t volumeSetSize = 1;
  std::uint16_t volumeSequenceNumber = 1;
};

// Bytes of a file that do not lie in a file on disk (a data-disc stream, test
// data). One Open, then Reads until 0, then Close; the writer calls Close
// after every successful Open, also when it gives up half-way.
class ImageStream {
 public:
  virtual ~ImageStream() = default;
  virtual bool Open() = 0;
  // Reads up to `count` bytes into `buffer`: the number read, 0 at the end, -1 on failure.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual void Close() = 0;
};

struct ImageNode {
  enum class Kind {
    kFolder,
    kFile,
    kFiller,  // zeroed sectors that follow the previous sibling and appear in no directory
  };

  Kind kind = Kind::kFile;
  std::string name;                     // UTF-8, as it appears in its folder; ignored for the root and for fillers
  std::uint64_t size = 0;               // bytes; a file takes whole sectors, a filler exactly size / kSectorSize
  std::string sourcePath;               // UTF-8 path of the file on disk holding the bytes, when `stream` is null
  std::shared_ptr<ImageStream> stream;  // the bytes, when they do not come from a file on disk
  // For a file on disk that a folder load found: what the load saw of it. The
  // writer copies the file only while what it opens is that file, unchanged;
  // without it, the file as the writer first finds it before writing.
  std::optional<SourceState> loaded;
  // The bytes the file on disk must hold (those an information file was laid
  // out from); null when the writer takes any bytes of the right size.
  std::shared_ptr<const std::vector<std::uint8_t>> expectedBytes;
  std::vector<ImageNode> children;  // folders only, in the order they are written
  // Seconds since 1970 UTC when the bytes last changed; kNoTime records the image's time.
  static constexpr std::int64_t kNoTime = INT64_MIN;
  std::int64_t modified = kNoTime;

  static ImageNode Folder(std::string name, std::vector<ImageNode> children = {}) {
    ImageNode node;
    node.kind = Kind::kFolder;
    node.name = std::move(name);
    node.children = std::move(children);
    return node;
  }
  static ImageNode DiskFile(std::string name, std::string sourcePath, std::uint64_t size) {
    ImageNode node;
    node.name = std::move(name);
    node.sourcePath = std::move(sourcePath);
    node.size = size;
    return node;
  }
  static ImageNode StreamFile(std::string name, std::shared_ptr<ImageStream> stream, std::uint64_t size) {
    ImageNode node;
    node.name = std::move(name);
    node.stream = std::move(stream);
    node.size = size;
    return node;
  }
  static ImageNode Filler(std::uint32_t sectors) {
    ImageNode node;
    node.kind = Kind::kFiller;
    node.size = static_cast<std::uint64_t>(sectors) * burner::kSectorSize;
    return node;
  }
};

}  // namespace quarn::datadisc
