// Disc images with sectors that cannot be read, for the tests of what the
// image reader and verify tell of them: an image source over bytes in memory
// whose chosen sectors fail as a damaged disc's do, with the system's I/O
// device error, and an image reader opened over it.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datadisc/reader/ImageSource.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/ReferenceCounted.h"

namespace testsupport {

// ERROR_IO_DEVICE, the Win32 code the platform layer gives for EIO.
constexpr std::uint32_t kIoDeviceError = 1117;

// The bytes `image`, of which every read that touches a sector of `unreadable` fails with kIoDeviceError.
std::shared_ptr<quarn::datadisc::ImageSource> FailingImage(std::vector<std::uint8_t> image,
                                                           std::set<std::int64_t> unreadable);

// An image reader opened (its Open result in `*opened`) over FailingImage(image, unreadable).
quarn::Ref<quarn::burner::IDiscImage> OpenFailingImage(std::vector<std::uint8_t> image,
                                                       std::set<std::int64_t> unreadable, bool* opened);

// The sectors of `image` that hold a UDF descriptor of tag `id` recording
// its own location (absolute, or a block of the partition starting at
// `partitionStart`), as every descriptor the writer writes does: where to
// damage a file entry (261), the file set descriptor (256), ...
std::vector<std::int64_t> UdfTagSectors(const std::vector<std::uint8_t>& image, std::uint16_t id,
                                        std::int64_t partitionStart);

// The system's words for kIoDeviceError ("Input/output error" on POSIX), as read-error findings end in them.
std::string IoErrorWords();

}  // namespace testsupport
