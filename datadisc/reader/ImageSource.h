// Where the image reader takes its bytes from: an image file or a block device
// opened read-only through the platform layer, or bytes held in memory (what
// the fuzz target and tests hand in without a file).
//
// A source is shared (std::shared_ptr) by the reader and by every stream node
// made from it, so the file stays open for as long as a node may read it. It
// counts the bytes it read and keeps the system's code for a read that failed,
// so that an unreadable sector is told as what it is. Not thread-safe: one
// read at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quarn::datadisc {

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // The length in bytes, fixed when the source was made.
  std::int64_t size() const { return size_; }
  // Reads exactly `count` bytes from byte `offset`; false when any of them lies
  // past the end or the read fails.
  bool ReadAt(std::int64_t offset, void* buffer, std::size_t count);
  std::uint64_t bytesRead() const { return bytesRead_; }
  // The system's code (Win32 numbering) for the last ReadAt when the read
  // itself failed; kSuccess after one that succeeded or was refused because
  // its bytes lie past the end.
  platform::ErrorCode readError() const { return readError_; }

 protected:
  explicit ImageSource(std::int64_t size) : size_(size) {}
  // Reads exactly `count` bytes, all inside the source: kSuccess, or the
  // system's code for the failure.
  virtual platform::ErrorCode ReadBytes(std::int64_t offset, void* buffer, std::size_t count) = 0;

 private:
  std::int64_t size_;
  std::uint64_t bytesRead_ = 0;
  platform::ErrorCode readError_ = platform::kSuccess;
};

// Opens the image file or device at `path` (UTF-8) read-only. Null, with the
// reason in `*why`, when it cannot be opened or its size not learnt.
std::shared_ptr<ImageSource> OpenImageFile(const std::string& path, std::string* why);
// A source over a copy of `bytes`.
std::shared_ptr<ImageSource> MemoryImage(std::vector<std::uint8_t> bytes);

}  // namespace quarn::datadisc
