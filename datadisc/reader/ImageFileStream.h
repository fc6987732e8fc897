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
//
// It can also give a file far more bytes than the image holds (extents that
// repeat the same sectors, unrecorded extents of a gigabyte each), so the
// streams of one image read against one StreamBudget: what a reader reads
// through them all together is bounded by the image's length.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "datadisc/reader/ImageSource.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataStream.h"

namespace quarn::datadisc {

// File data the streams of one image may read together, on top of
// kStreamBudgetFactor times the image's length: enough to read every file
// several times over (a layout reads an information file a few times, a
// copy reads every file once).
constexpr std::uint64_t kStreamBudgetBase = 16ull << 20;
constexpr std::uint64_t kStreamBudgetFactor = 8;

// What the streams of one image have read, against their budget. Each piece a
// stream delivers (the part of one extent, recorded or not, or of the data
// embedded in its entry) costs the whole sectors it touches, as a device reads
// them: a one-byte extent costs a sector, and every repetition of the same
// sectors costs again. Shared by the streams (std::shared_ptr); not thread-safe.
class StreamBudget {
 public:
  explicit StreamBudget(std::int64_t imageBytes);
  // Charges `count` bytes from byte `position` of their sector grid; false,
  // charging nothing, when the budget cannot pay (and from then on).
  bool Charge(std::int64_t position, std::int64_t count);
  bool spent() const { return spent_; }
  std::uint64_t budget() const { return budget_; }
  std::uint64_t charged() const { return charged_; }

 private:
  std::uint64_t budget_;
  std::uint64_t charged_ = 0;
  bool spent_ = false;
};

class ImageFileStream final : public burner::IDataStream {
 public:
  // A new stream with a count of 0; the node it is set on adds the reference.
  // Reads are charged to `budget` (none when null).
  ImageFileStream(std::shared_ptr<ImageSource> source, std::vector<burner::DiscImageExtent> extents,
                  std::vector<std::uint8_t> embedded, std::int64_t bytes,
                  std::shared_ptr<StreamBudget> budget = nullptr);

  bool Open(void* context) override;
  // Fails (-1) where the extents end before the file's length, the image cannot
  // be read or the budget cannot pay.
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
  std::shared_ptr<StreamBudget> budget_;
  std::vector<burner::DiscImageExtent> extents_;
  std::vector<std::int64_t> starts_;  // the file offset of each extent's first byte
  std::size_t current_ = 0;           // the extent of the last read, where the next one most likely starts
  std::vector<std::uint8_t> embedded_;
  bool isEmbedded_;
  std::int64_t bytes_;
  std::int64_t position_ = 0;
};

}  // namespace quarn::datadisc
