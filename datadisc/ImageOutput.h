// The image file while it is written, and the copy of the sources into it.
//
// The image is written under a temporary name in the destination's folder
// (".<name>.<n>.part") and renamed over the destination only by Commit; until
// then an existing destination is left as it was, and the temporary is removed
// when the output goes away uncommitted. Writes go through one buffer of 4 MiB;
// file data on disk is copied by the platform's bulk copy, stream data through
// the buffer. Every failure throws ImageFailure with the platform's code where
// the system reported it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datadisc/ImageFailure.h"
#include "datadisc/ImagePlan.h"
#include "platform/Platform.h"
#include "quarn/burner/IDataDisc.h"

namespace quarn::datadisc {

// An open platform handle, closed when it goes away.
class HandleOwner {
 public:
  HandleOwner() = default;
  ~HandleOwner() { static_cast<void>(Close()); }
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  platform::Handle* out() { return &handle_; }
  platform::Handle get() const { return handle_; }
  // Closes the handle (once); the platform's code for the close.
  [[nodiscard]] platform::ErrorCode Close();

 private:
  platform::Handle handle_ = platform::kInvalidHandle;
};

class ImageOutput {
 public:
  // `total` is the planned size of the image: Commit refuses any other.
  ImageOutput(const std::string& destination, burner::ImageProgressCallback progress, void* progressContext,
              std::uint64_t total);
  ~ImageOutput();
  ImageOutput(const ImageOutput&) = delete;
  ImageOutput& operator=(const ImageOutput&) = delete;

  // Creates the temporary file and reports progress 0.
  void Open();
  void Write(const std::uint8_t* data, std::size_t count);
  void WriteZeros(std::uint64_t count);
  // Room for `count` bytes at the end of the buffer, which the caller fills;
  // Unreserve gives back what it did not fill.
  std::uint8_t* Reserve(std::size_t count);
  void Unreserve(std::size_t count);
  // The bytes Reserve can hand out without a flush (flushing a full buffer first).
  std::size_t Room();
  // Appends up to `count` bytes of `source` from its current position; the number appended.
  std::uint64_t CopyFrom(platform::Handle source, std::uint64_t count, const std::string& sourceName);
  // Flushes, closes, checks the size and renames the temporary over the destination.
  void Commit();

 private:
  void Flush();
  void Report();

  std::string destination_;
  burner::ImageProgressCallback progress_;
  void* progressContext_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::u16string temporary_;
  std::string temporaryUtf8_;
  HandleOwner file_;
  std::vector<std::uint8_t> buffer_;
  bool committed_ = false;
};

// Checks, before anything is written, that every file on disk is still there
// with the size its node gives.
void CheckSources(const std::vector<DataRun>& runs);
// Copies the bytes of the file run `run` (not a zero run) into `out`, then its
// sector's zero tail; fails when the source is shorter or longer than its node says.
void CopySource(const DataRun& run, ImageOutput* out);

// `utf8` as a platform path; refuses (kImageErrorInvalidName) one that is not
// UTF-8. `role` names the path in the message ("source", "destination").
std::u16string PlatformPath(const std::string& utf8, const std::string& role);

}  // namespace quarn::datadisc
