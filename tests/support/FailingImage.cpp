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

std::string IoErrorWords() { return quarn::datadisc::SystemReason(kIoDeviceError); }

}  // namespace testsupport
