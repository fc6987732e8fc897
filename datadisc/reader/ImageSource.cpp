#include "datadisc/reader/ImageSource.h"

#include <cstring>
#include <utility>

#include "datadisc/tree/SystemError.h"
#include "datadisc/tree/Text.h"

namespace quarn::datadisc {

namespace {

// The handle of an open image, closed with the source.
class FileImageSource final : public ImageSource {
 public:
  FileImageSource(platform::Handle handle, std::int64_t size) : ImageSource(size), handle_(handle) {}
  ~FileImageSource() override { platform::CloseHandle(handle_); }
  FileImageSource(const FileImageSource&) = delete;
  FileImageSource& operator=(const FileImageSource&) = delete;

 protected:
  platform::ErrorCode ReadBytes(std::int64_t offset, void* buffer, std::size_t count) override {
    if (position_ != offset) {
      std::int64_t reached = -1;
      const platform::ErrorCode sought =
          platform::SetFilePointer(handle_, offset, platform::MoveMethod::Begin, &reached);
      if (sought != platform::kSuccess || reached != offset) {
        position_ = -1;
        return sought != platform::kSuccess ? sought : platform::kErrorHandleEof;
      }
      position_ = offset;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
      const std::uint32_t want = count > (1u << 30) ? (1u << 30) : static_cast<std::uint32_t>(count);
      std::uint32_t done = 0;
      const platform::ErrorCode read = platform::ReadFile(handle_, out, want, &done);
      if (read != platform::kSuccess || done == 0) {
        position_ = -1;
        // Nothing more where the length said there was: the file was cut since it was opened.
        return read != platform::kSuccess ? read : platform::kErrorHandleEof;
      }
      out += done;
      count -= done;
      position_ += done;
    }
    return platform::kSuccess;
  }

 private:
  platform::Handle handle_;
  std::int64_t position_ = -1;  // where the next read starts without a seek; -1 unknown
};

class MemoryImageSource final : public ImageSource {
 public:
  explicit MemoryImageSource(std::vector<std::uint8_t> bytes)
      : ImageSource(static_cast<std::int64_t>(bytes.size())), bytes_(std::move(bytes)) {}

 protected:
  platform::ErrorCode ReadBytes(std::int64_t offset, void* buffer, std::size_t count) override {
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
    return platform::kSuccess;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool ImageSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  readError_ = platform::kSuccess;
  if (offset < 0 || offset > size_ || static_cast<std::uint64_t>(size_ - offset) < count) return false;
  readError_ = ReadBytes(offset, buffer, count);
  if (readError_ != platform::kSuccess) return false;
  bytesRead_ += count;
  return true;
}

std::shared_ptr<ImageSource> OpenImageFile(const std::string& path, std::string* why) {
  std::u16string wide;
  if (!DecodeUtf8(path, &wide) || wide.empty()) {
    *why = "The image path " + failure::Quote(path) + " is not a valid UTF-8 path";
    return nullptr;
  }
  platform::Handle handle = platform::kInvalidHandle;
  // Others may go on reading or even writing the file; what this reader sees is what it reports.
  const platform::ErrorCode opened =
      platform::OpenFile(wide, platform::kGenericRead, platform::kShareRead | platform::kShareWrite,
                         platform::Disposition::OpenExisting, platform::kAttributeNormal, &handle);
  if (opened != platform::kSuccess) {
    // A folder does not open as a file on either system, which reports it as access denied.
    platform::FileStatus status;
    const bool folder =
        platform::QueryFileStatus(wide, &status) == platform::kSuccess && status.kind == platform::FileKind::Directory;
    *why = folder ? "Cannot open the image " + failure::Quote(path) + ": it is a folder, not an image file"
                  : SystemFailureText(opened, "Cannot open the image " + failure::Quote(path));
    return nullptr;
  }
  // An image is read here and there: only a file or a block device (a disc in
  // its drive) allows that, not a pipe, a socket or a character device.
  const platform::FileType type = platform::GetFileType(handle);
  if (type != platform::FileType::Disk) {
    platform::CloseHandle(handle);
    *why = "Cannot read the image " + failure::Quote(path) + ": it is " +
           (type == platform::FileType::Pipe   ? "a pipe or a socket"
            : type == platform::FileType::Char ? "a character device"
                                               : "of a kind no image is") +
           ", not a regular file or a block device";
    return nullptr;
  }
  // Files are read whole, in the order of their sectors, and mostly beside a second file (a
  // folder's copy): a larger read-ahead keeps the alternating reads near the device's speed.
  static_cast<void>(platform::AdviseSequentialRead(handle));
  // A device reports no file size everywhere; seeking to its end tells its length.
  std::int64_t size = 0;
  if (platform::GetFileSize(handle, &size) != platform::kSuccess || size <= 0) {
    const platform::ErrorCode sought = platform::SetFilePointer(handle, 0, platform::MoveMethod::End, &size);
    if (sought != platform::kSuccess) {
      platform::CloseHandle(handle);
      *why = SystemFailureText(sought, "Cannot learn the length of the image " + failure::Quote(path));
      return nullptr;
    }
  }
  return std::make_shared<FileImageSource>(handle, size);
}

std::shared_ptr<ImageSource> MemoryImage(std::vector<std::uint8_t> bytes) {
  return std::make_shared<MemoryImageSource>(std::move(bytes));
}

}  // namespace quarn::datadisc
