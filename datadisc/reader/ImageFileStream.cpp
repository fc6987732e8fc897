#include "datadisc/reader/ImageFileStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

StreamBudget::StreamBudget(std::int64_t imageBytes)
    : budget_(kStreamBudgetBase + kStreamBudgetFactor * static_cast<std::uint64_t>(imageBytes > 0 ? imageBytes : 0)) {}

bool StreamBudget::Charge(std::int64_t position, std::int64_t count) {
  if (spent_) return false;
  if (count <= 0) return true;
  const std::int64_t sector = burner::kSectorSize;
  const auto cost = static_cast<std::uint64_t>(((position + count - 1) / sector - position / sector + 1) * sector);
  if (cost > budget_ - charged_) {
    spent_ = true;
    return false;
  }
  charged_ += cost;
  return true;
}

ImageFileStream::ImageFileStream(std::shared_ptr<ImageSource> source, std::vector<burner::DiscImageExtent> extents,
                                 std::vector<std::uint8_t> embedded, std::int64_t bytes,
                                 std::shared_ptr<StreamBudget> budget)
    : source_(std::move(source)),
      budget_(std::move(budget)),
      extents_(std::move(extents)),
      embedded_(std::move(embedded)),
      isEmbedded_(extents_.empty() && !embedded_.empty()),
      bytes_(bytes) {
  starts_.reserve(extents_.size());
  std::int64_t start = 0;
  for (const burner::DiscImageExtent& e : extents_) {
    starts_.push_back(start);
    start += e.bytes;
  }
}

std::size_t ImageFileStream::ExtentAt(std::int64_t position) const {
  const auto holds = [&](std::size_t i) { return position >= starts_[i] && position - starts_[i] < extents_[i].bytes; };
  if (current_ < extents_.size() && holds(current_)) return current_;
  if (current_ + 1 < extents_.size() && holds(current_ + 1)) return current_ + 1;
  // The last extent starting at or before the position; extents of 0 bytes start where the next does.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  if (after == starts_.begin()) return extents_.size();
  const auto i = static_cast<std::size_t>(after - starts_.begin()) - 1;
  return holds(i) ? i : extents_.size();
}

bool ImageFileStream::Open(void*) {
  position_ = 0;
  return true;
}

std::int32_t ImageFileStream::Read(void* buffer, std::int32_t count, void*) {
  if (count < 0 || (count > 0 && buffer == nullptr)) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  while (done < count && position_ < bytes_) {
    const std::int64_t want = std::min<std::int64_t>(count - done, bytes_ - position_);
    if (isEmbedded_) {
      if (position_ >= static_cast<std::int64_t>(embedded_.size())) return -1;
      const std::int64_t n = std::min<std::int64_t>(want, static_cast<std::int64_t>(embedded_.size()) - position_);
      if (budget_ && !budget_->Charge(position_, n)) return -1;
      std::memcpy(out + done, embedded_.data() + position_, static_cast<std::size_t>(n));
      done += static_cast<std::int32_t>(n);
      position_ += n;
      continue;
    }
    current_ = ExtentAt(position_);
    if (current_ == extents_.size()) return -1;  // the extents end before the file does
    const burner::DiscImageExtent* extent = &extents_[current_];
    const std::int64_t inside = position_ - starts_[current_];
    const std::int64_t n = std::min<std::int64_t>(want, extent->bytes - inside);
    // An unrecorded extent reads nothing, but its zeros cost the same: a file of
    // such extents could otherwise be terabytes long for a few descriptors.
    const std::int64_t at = extent->sector < 0 ? position_ : extent->sector * burner::kSectorSize + inside;
    if (budget_ && !budget_->Charge(at, n)) return -1;
    if (extent->sector < 0) {
      std::memset(out + done, 0, static_cast<std::size_t>(n));
    } else if (!source_->ReadAt(at, out + done, static_cast<std::size_t>(n))) {
      return -1;
    }
    done += static_cast<std::int32_t>(n);
    position_ += n;
  }
  return done;
}

void ImageFileStream::Close(void*) { position_ = 0; }

bool ImageFileStream::Seek(std::int64_t position, void*) {
  if (position < 0 || position > bytes_) return false;
  position_ = position;
  return true;
}

void ImageFileStream::Release() {
  if (DecrementRef() == 0) delete this;
}

}  // namespace quarn::datadisc
