#include "datadisc/writer/ImageOutput.h"

#include <algorithm>
#include <cstring>

#include "datadisc/tree/Text.h"

namespace quarn::datadisc {

namespace {

// Image data is written in stretches of this size.
constexpr std::size_t kWriteChunk = 4u << 20;
// Progress is reported at least this often while one large file is copied.
constexpr std::uint64_t kCopyStretch = 64u << 20;
// The image's write-back to the disk is started each time this much more has
// been written, so that the disk writes while the rest is copied, instead of
// only once the flush at the commit asks for all of it.
constexpr std::uint64_t kWriteBackStretch = 32u << 20;

void CopyFromDisk(const DataRun& run, ImageOutput* out) {
  HandleOwner in;
  const platform::ErrorCode code =
      platform::OpenFile(PlatformPath(run.node->sourcePath, "source"), platform::kGenericRead, platform::kShareRead,
                         platform::Disposition::OpenExisting, platform::kAttributeNormal, in.out());
  if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotOpen(run.node->sourcePath, run.path));
  const std::string source = failure::Quote(run.node->sourcePath);
  std::uint64_t remaining = run.node->size;
  while (remaining > 0) {
    const std::uint64_t want = std::min(remaining, kCopyStretch);
    const std::uint64_t got = out->CopyFrom(in.get(), want, run.node->sourcePath);
    if (got < want) throw failure::SourceChanged(run.path, source, "became shorter");
    remaining -= got;
  }
  std::uint8_t probe[1];
  std::uint32_t extra = 0;
  if (platform::ReadFile(in.get(), probe, 1, &extra) == platform::kSuccess && extra > 0) {
    throw failure::SourceChanged(run.path, source, "grew");
  }
}

void CopyFromStream(const DataRun& run, ImageOutput* out) {
  ImageStream& stream = *run.node->stream;
  if (!stream.Open()) throw failure::StreamOpenFailed(run.path);
  struct Closer {
    ImageStream& stream;
    ~Closer() { stream.Close(); }
  } closer{stream};
  std::uint64_t remaining = run.node->size;
  while (remaining > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, out->Room()));
    std::uint8_t* target = out->Reserve(want);
    const std::int64_t got = stream.Read(target, static_cast<std::int64_t>(want));
    if (got < 0 || static_cast<std::uint64_t>(got) > want) {
      out->Unreserve(want);
      throw failure::StreamReadFailed(run.path);
    }
    out->Unreserve(want - static_cast<std::size_t>(got));
    if (got == 0) throw failure::SourceChanged(run.path, "the stream", "ended early");
    remaining -= static_cast<std::uint64_t>(got);
  }
  std::uint8_t probe[1];
  if (stream.Read(probe, 1) > 0) throw failure::SourceChanged(run.path, "the stream", "grew");
}

}  // namespace

platform::ErrorCode HandleOwner::Close() {
  if (handle_ == platform::kInvalidHandle) return platform::kSuccess;
  const platform::ErrorCode code = platform::CloseHandle(handle_);
  handle_ = platform::kInvalidHandle;
  return code;
}

ImageOutput::ImageOutput(const std::string& destination, burner::ImageProgressCallback progress, void* progressContext,
                         std::uint64_t total)
    : destination_(destination),
      progress_(progress),
      progressContext_(progressContext),
      total_(total),
      file_(destination) {
  buffer_.reserve(kWriteChunk);
}

void ImageOutput::SendTo(burner::ImageSink sink, void* sinkContext) {
  sink_ = sink;
  sinkContext_ = sinkContext;
}

void ImageOutput::Open() {
  if (sink_ == nullptr) file_.Open();
  Report();
}

std::uint8_t* ImageOutput::Reserve(std::size_t count) {
  if (buffer_.size() + count > kWriteChunk) Flush();
  const std::size_t start = buffer_.size();
  buffer_.resize(start + count);
  return buffer_.data() + start;
}

void ImageOutput::Unreserve(std::size_t count) { buffer_.resize(buffer_.size() - count); }

std::size_t ImageOutput::Room() {
  if (buffer_.size() == kWriteChunk) Flush();
  return kWriteChunk - buffer_.size();
}

void ImageOutput::Write(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(count, Room());
    std::memcpy(Reserve(n), data, n);
    data += n;
    count -= n;
  }
}

void ImageOutput::WriteZeros(std::uint64_t count) {
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, Room()));
    std::memset(Reserve(n), 0, n);
    count -= n;
  }
}

void ImageOutput::Flush() {
  if (sink_ != nullptr) {
    if (!buffer_.empty() && !sink_(sinkContext_, buffer_.data(), buffer_.size())) {
      throw failure::SinkRefused(destination_, done_, total_);
    }
    done_ += buffer_.size();
    buffer_.clear();
    Report();
    return;
  }
  std::size_t offset = 0;
  while (offset < buffer_.size()) {
    std::uint32_t done = 0;
    const platform::ErrorCode code = platform::WriteFile(file_.handle(), buffer_.data() + offset,
                                                         static_cast<std::uint32_t>(buffer_.size() - offset), &done);
    if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotWrite(file_.shownName()));
    if (done == 0) throw failure::WriteStopped(file_.shownName());
    offset += done;
  }
  done_ += buffer_.size();
  buffer_.clear();
  StartWriteBack();
  Report();
}

void ImageOutput::StartWriteBack() {
  if (done_ - writeBackFrom_ < kWriteBackStretch) return;
  // Only a head start: what it cannot do, the flush at the commit does, and reports.
  static_cast<void>(platform::StartWriteBack(file_.handle(), static_cast<std::int64_t>(writeBackFrom_),
                                             static_cast<std::int64_t>(done_ - writeBackFrom_)));
  writeBackFrom_ = done_;
}

std::uint64_t ImageOutput::CopyFrom(platform::Handle source, std::uint64_t count, const std::string& sourceName) {
  if (sink_ != nullptr) return ReadInto(source, count, sourceName);
  Flush();
  std::int64_t copied = 0;
  const platform::ErrorCode code =
      platform::CopyFileData(source, file_.handle(), static_cast<std::int64_t>(count), &copied);
  if (code != platform::kSuccess) {
    // A full disk and a failed read both end here; the system's text says which.
    throw failure::Platform(code, failure::CannotCopy(sourceName, file_.shownName()));
  }
  done_ += static_cast<std::uint64_t>(copied);
  StartWriteBack();
  Report();
  return static_cast<std::uint64_t>(copied);
}

// A sink takes bytes, not handles: the source is read through the buffer.
std::uint64_t ImageOutput::ReadInto(platform::Handle source, std::uint64_t count, const std::string& sourceName) {
  std::uint64_t copied = 0;
  while (copied < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - copied, Room()));
    std::uint8_t* target = Reserve(want);
    std::uint32_t got = 0;
    const platform::ErrorCode code = platform::ReadFile(source, target, static_cast<std::uint32_t>(want), &got);
    Unreserve(want - (code == platform::kSuccess ? got : 0));
    if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotRead(sourceName));
    if (got == 0) break;
    copied += got;
  }
  return copied;
}

void ImageOutput::Commit() {
  Flush();
  const std::string& shown = sink_ != nullptr ? destination_ : file_.shownName();
  if (done_ != total_) throw failure::ImageSizeDiffers(shown, done_, total_);
  if (sink_ == nullptr) file_.Commit();
}

void ImageOutput::Report() {
  if (progress_ != nullptr && !progress_(progressContext_, done_, total_)) throw failure::Cancelled(destination_);
}

void CheckSources(const std::vector<DataRun>& runs) {
  for (const DataRun& run : runs) {
    if (run.zero || run.node->stream) continue;
    platform::PathStatus status;
    const std::u16string path = PlatformPath(run.node->sourcePath, "source");
    if (!platform::QueryPathStatus(path, &status) || status.isDirectory) {
      throw failure::SourceMissing(run.node->sourcePath, run.path);
    }
    if (static_cast<std::uint64_t>(status.size) != run.node->size) {
      throw failure::SourceSizeDiffers(run.node->sourcePath, run.path, static_cast<std::uint64_t>(status.size),
                                       run.node->size);
    }
  }
}

void CopySource(const DataRun& run, ImageOutput* out) {
  if (run.node->stream) {
    CopyFromStream(run, out);
  } else {
    CopyFromDisk(run, out);
  }
  out->WriteZeros(static_cast<std::uint64_t>(run.sectors) * burner::kSectorSize - run.node->size);
}

}  // namespace quarn::datadisc
