#include "datadisc/reader/ImageFileStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

ImageFileStream::ImageFileStream(std::shared_ptr<ImageSource> source, std::vector<burner::DiscImageExtent> extents,
                                 std::vector<std::uint8_t> embedded, std::int64_t bytes)
    : source_(std::move(source)),
      extents_(std::move(extents)),
      embedded_(std::move(embedded)),
      isEmbedded_(extents_.empty() && !embedded_.empty()),
      bytes_(bytes) {}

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
      std::memcpy(out + done, embedded_.data() + position_, static_cast<std::size_t>(n));
      done += static_cast<std::int32_t>(n);
      position_ += n;
      continue;
    }
    // The extent holding the position.
    std::int64_t start = 0;
    const burner::DiscImageExtent* extent = nullptr;
    for (const burner::DiscImageExtent& e : extents_) {
      if (position_ < start + e.bytes) {
        extent = &e;
        break;
      }
      start += e.bytes;
    }
    if (extent == nullptr) return -1;  // the extents end before the file does
    const std::int64_t inside = position_ - start;
    const std::int64_t n = std::min<std::int64_t>(want, extent->bytes - inside);
    if (extent->sector < 0) {
      std::memset(out + done, 0, static_cast<std::size_t>(n));
    } else if (!source_->ReadAt(extent->sector * burner::kSectorSize + inside, out + done,
                                static_cast<std::size_t>(n))) {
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
