#include "support/FailingImage.h"

#include <cstring>
#include <utility>

#include "datadisc/reader/DiscImage.h"
#include "datadisc/tree/SystemError.h"
#include "quarn/burner/Sector.h"

namespace testsupport {

namespace {

class FailingSource final : public quarn::datadisc::ImageSource {
 public:
  FailingSource(std::vector<std::uint8_t> image, std::set<std::int64_t> unreadable)
      : ImageSource(static_cast<std::int64_t>(image.size())),
        image_(std::move(image)),
        unreadable_(std::move(unreadable)) {}

 protected:
  quarn::platform::ErrorCode ReadBytes(std::int64_t offset, void* buffer, std::size_t count) override {
    const std::int64_t first = offset / quarn::burner::kSectorSize;
    const std::int64_t last = (offset + static_cast<std::int64_t>(count) - 1) / quarn::burner::kSectorSize;
    const auto bad = unreadable_.lower_bound(first);
    if (count > 0 && bad != unreadable_.end() && *bad <= last) return kIoDeviceError;
    if (count > 0) std::memcpy(buffer, image_.data() + offset, count);
    return quarn::platform::kSuccess;
  }

 private:
  std::vector<std::uint8_t> image_;
  std::set<std::int64_t> unreadable_;
};

}  // namespace

std::shared_ptr<quarn::datadisc::ImageSource> FailingImage(std::vector<std::uint8_t> image,
                                                           std::set<std::int64_t> unreadable) {
  return std::make_shared<FailingSource>(std::move(image), std::move(unreadable));
}

quarn::Ref<quarn::burner::IDiscImage> OpenFailingImage(std::vector<std::uint8_t> image,
                                                       std::set<std::int64_t> unreadable, bool* opened) {
  auto* reader = new quarn::datadisc::DiscImage();
  reader->AddRef();
  *opened = reader->OpenSource(FailingImage(std::move(image), std::move(unreadable)), "damaged.iso");
  return quarn::Ref<quarn::burner::IDiscImage>::Adopt(reader);
}

std::vector<std::int64_t> UdfTagSectors(const std::vector<std::uint8_t>& image, std::uint16_t id,
                                        std::int64_t partitionStart) {
  constexpr std::size_t kSector = quarn::burner::kSectorSize;
  std::vector<std::int64_t> found;
  for (std::size_t at = 0; at + kSector <= image.size(); at += kSector) {
    if ((image[at] | (image[at + 1] << 8)) != id) continue;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 16; ++i) sum = static_cast<std::uint8_t>(sum + (i == 4 ? 0 : image[at + i]));
    const std::int64_t location =
        image[at + 12] | (image[at + 13] << 8) | (image[at + 14] << 16) | (std::int64_t{image[at + 15]} << 24);
    const auto sector = static_cast<std::int64_t>(at / kSector);
    if (sum == image[at + 4] && (location == sector || location + partitionStart == sector)) found.push_back(sector);
  }
  return found;
}

std::string IoErrorWords() { return quarn::datadisc::SystemReason(kIoDeviceError); }

}  // namespace testsupport
