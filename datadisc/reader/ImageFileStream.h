// The bytes of one file of a read image, as the IDataStream of its stream
// node: its extents read from the image in order (several extents one after
// the other), unrecorded extents as zeros, embedded data from the entry.
// The stream keeps the image's source open for as long as a node holds it.
//
// A hostile image can cut a file into as many extents as its metadata has room
// for, one byte each, and a reader may ask for a few bytes at a time: a read
// therefore finds its extent by binary search over the extents' starts (or
// goes on from the extent of the last read), so it costs the logarithm of the
// extents plus the extents it crosses, never a walk from the first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "datadisc/reader/ImageSource.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataStream.h"

namespace quarn::datadisc {

class ImageFileStream final : public burner::IDataStream {
 public:
  // A new stream with a count of 0; the node it is set on adds the reference.
  ImageFileStream(std::shared_ptr<ImageSource> source, std::vector<burner::DiscImageExtent> extents,
                  std::vector<std::uint8_t> embedded, std::int64_t bytes);

  bool Open(void* context) override;
  // Fails (-1) where the extents end before the file's length or the image cannot be read.
  std::int32_t Read(void* buffer, std::int32_t count, void* context) override;
  void Close(void* context) override;
  std::int64_t GetSize(void*) override { return bytes_; }
  bool Seek(std::int64_t position, void* context) override;
  void Release() override;

 private:
  ~ImageFileStream() override = default;

  // The index of the extent holding `position`, extents_.size() when none does.
  std::size_t ExtentAt(std::int64_t position) const;

  std::shared_ptr<ImageSource> source_;
  std::vector<burner::DiscImageExtent> extents_;
  std::vector<std::int64_t> starts_;  // the file offset of each extent's first byte
  std::size_t current_ = 0;           // the extent of the last read, where the next one most likely starts
  std::vector<std::uint8_t> embedded_;
  bool isEmbedded_;
  std::int64_t bytes_;
  std::int64_t position_ = 0;
};

}  // namespace quarn::datadisc
