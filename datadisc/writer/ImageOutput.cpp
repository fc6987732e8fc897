#include "datadisc/writer/ImageOutput.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "datadisc/tree/Text.h"

namespace quarn::datadisc {

namespace {

// Image data is written to a file in stretches of this size. Files of any
// size but small ones are copied past the buffer, so it carries only the
// metadata and the small files: there 1 MiB was no slower than 4 MiB (10,000
// files of 200 bytes, bench/image-small-files.sh) and takes 3 MiB less memory.
constexpr std::size_t kWriteChunk = 1u << 20;
// A sink takes stretches of this size (burner::kImageSinkStretch): a pipe's
// reader takes them while they are still in the processor's cache, where
// stretches of 4 MiB go out to memory and back. Into a pipe of 1 MiB
// read by cat, 1.1 GB took 0.54 s in stretches of 512 KiB, 0.62 s in
// stretches of 4 MiB (bench/stream_vs_cat.sh runs such pipelines).
constexpr std::size_t kStreamChunk = burner::kImageSinkStretch;
// Progress is reported at least this often while one large file is copied.
constexpr std::uint64_t kCopyStretch = 64u << 20;
// The image's write-back to the disk is started each time this much more has
// been written, so that the disk writes while the rest is copied, instead of
// only once the flush at the commit asks for all of it.
constexpr std::uint64_t kWriteBackStretch = 32u << 20;
// A file on disk of at most this size is read into the write buffer: for a
// file of a few sectors, the system calls of a bulk copy cost more than the
// bytes it saves moving.
constexpr std::uint64_t kSmallFile = 64u << 10;

// Opens the source of `run` as the load reached it: from the loaded folder,
// following no link below it, where the load met none on the way.
void OpenSource(const DataRun& run, const PlannedSource& planned, ImageOutput* out, HandleOwner* in) {
  const std::string& source = run.node->sourcePath;
  const std::size_t folderLength = planned.loaded ? planned.state->folderLength : 0;
  platform::ErrorCode code = platform::kSuccess;
  if (folderLength > 0 && folderLength < source.size()) {
    std::size_t start = folderLength;
    while (start < source.size() && platform::IsNativeSeparator(static_cast<unsigned char>(source[start]))) ++start;
    std::u16string relative;
    if (!DecodeUtf8(source.substr(start), &relative)) throw failure::PathNotUtf8("source", source);
    std::size_t name = relative.size();
    while (name > 0 && !platform::IsNativeSeparator(relative[name - 1])) --name;
    // The folder's part without the separator before the name.
    const std::size_t folderEnd = name > 0 ? name - 1 : 0;
    code = out->sourceFolder().OpenFile(PlatformPath(source.substr(0, folderLength), "source"),
                                        relative.substr(0, folderEnd), relative.substr(name), in->out());
    if (code == platform::kErrorCantResolveFilename) throw failure::SourceBehindLink(source, run.Path());
  } else {
    code = platform::OpenFile(PlatformPath(source, "source"), platform::kGenericRead, platform::kShareRead,
                              platform::Disposition::OpenExisting, platform::kAttributeNormal, in->out());
  }
  if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotOpen(source, run.Path()));
}

// Fails unless the open source of `run` is the planned file, of its node's
// size and the planned modification time: as the system sees it now, or as
// its open saw it when `opened` (right after the open, before any read).
void CheckOpenSource(const DataRun& run, const PlannedSource& planned, platform::Handle in, bool opened = false) {
  const std::string& source = run.node->sourcePath;
  platform::FileStatus now;
  const platform::ErrorCode code =
      opened ? platform::QueryOpenedStatus(in, &now) : platform::QueryHandleStatus(in, &now);
  if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotRead(source));
  if (now.kind != platform::FileKind::File || now.identity != planned.state->identity) {
    throw failure::SourceReplaced(source, run.Path(), false);
  }
  const auto size = static_cast<std::uint64_t>(now.size);
  if (size < run.node->size) throw failure::SourceChanged(run.Path(), failure::Quote(source), "became shorter");
  if (size > run.node->size) throw failure::SourceChanged(run.Path(), failure::Quote(source), "grew");
  if (now.lastWriteTime != planned.state->lastWriteTime) throw failure::SourceModified(source, run.Path(), false);
}

// Reads the whole of `in` (the source of `run`), checks that it holds the
// expected bytes and appends them: an information file, a few hundred
// kilobytes, read once.
void CopyExpected(const DataRun& run, const PlannedSource& planned, platform::Handle in, ImageOutput* out) {
  const std::string& source = run.node->sourcePath;
  const std::vector<std::uint8_t>& expected = *run.node->expectedBytes;
  const std::uint64_t length = run.node->size;
  // No more than the expected bytes are read: a file of another length holds others.
  const auto compared = static_cast<std::size_t>(std::min<std::uint64_t>(length, expected.size()));
  // One byte more, to see a file that grew.
  std::vector<std::uint8_t> bytes(compared + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - got, kCopyStretch));
    std::uint32_t done = 0;
    const platform::ErrorCode code = platform::ReadFile(in, bytes.data() + got, want, &done);
    if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotRead(source));
    if (done == 0) break;
    got += done;
  }
  if (got < compared) throw failure::SourceChanged(run.Path(), failure::Quote(source), "became shorter");
  if (compared == length && got > compared) throw failure::SourceChanged(run.Path(), failure::Quote(source), "grew");
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(compared);
  const auto first = std::mismatch(bytes.begin(), end, expected.begin()).first;
  if (first != end || length != expected.size()) {
    throw failure::SourceBytesDiffer(source, run.Path(), static_cast<std::uint64_t>(first - bytes.begin()));
  }
  // What was read is the planned file's only if the file is still unchanged once it is read.
  CheckOpenSource(run, planned, in);
  out->Write(bytes.data(), compared);
}

// Reads the whole of `in` (the source of `run`, of its node's size at most
// kSmallFile) straight into the output buffer, sector tail included: one read
// where a copy, a write of zeros and a read at the end would take three. A
// read that stops at the node's size is taken as the end; the check after it
// sees a file that grew or was written since it was opened.
void CopySmall(const DataRun& run, platform::Handle in, ImageOutput* out) {
  const std::size_t length = static_cast<std::size_t>(run.node->size);
  const std::size_t bytes = std::size_t{run.sectors} * burner::kSectorSize;
  // One byte more, to see a file that grew; given back below.
  const std::size_t room = std::max(bytes, length + 1);
  std::uint8_t* target = out->Reserve(room);
  std::size_t got = 0;
  while (got <= length) {
    std::uint32_t done = 0;
    const platform::ErrorCode code =
        platform::ReadFile(in, target + got, static_cast<std::uint32_t>(length + 1 - got), &done);
    if (code != platform::kSuccess) {
      out->Unreserve(room);
      throw failure::Platform(code, failure::CannotRead(run.node->sourcePath));
    }
    if (done == 0) break;
    got += done;
    if (got == length) break;
  }
  if (got != length) {
    out->Unreserve(room);
    throw failure::SourceChanged(run.Path(), failure::Quote(run.node->sourcePath),
                                 got < length ? "became shorter" : "grew");
  }
  std::memset(target + length, 0, bytes - length);
  out->Unreserve(room - bytes);
}

// Copies the bytes of `run` from its file on disk; true when the sector's zero tail is written too.
bool CopyFromDisk(const DataRun& run, const PlannedSource& planned, ImageOutput* out) {
  HandleOwner in;
  OpenSource(run, planned, out, &in);
  // Before a byte is read: a link or another file put in its place gives nothing away.
  CheckOpenSource(run, planned, in.get(), true);
  if (run.node->expectedBytes) {
    CopyExpected(run, planned, in.get(), out);
    return false;
  }
  if (run.node->size <= kSmallFile) {
    CopySmall(run, in.get(), out);
    CheckOpenSource(run, planned, in.get());
    return true;
  }
  const std::string source = failure::Quote(run.node->sourcePath);
  std::uint64_t remaining = run.node->size;
  while (remaining > 0) {
    const std::uint64_t want = std::min(remaining, kCopyStretch);
    const std::uint64_t got = out->CopyFrom(in.get(), want, run.node->sourcePath);
    if (got < want) throw failure::SourceChanged(run.Path(), source, "became shorter");
    remaining -= got;
  }
  std::uint8_t probe[1];
  std::uint32_t extra = 0;
  if (platform::ReadFile(in.get(), probe, 1, &extra) == platform::kSuccess && extra > 0) {
    throw failure::SourceChanged(run.Path(), source, "grew");
  }
  // Rewritten in place while it was copied, the file shows it in its time.
  CheckOpenSource(run, planned, in.get());
  return false;
}

void CopyFromStream(const DataRun& run, ImageOutput* out) {
  ImageStream& stream = *run.node->stream;
  if (!stream.Open()) throw failure::StreamOpenFailed(run.Path());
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
      throw failure::StreamReadFailed(run.Path());
    }
    out->Unreserve(want - static_cast<std::size_t>(got));
    if (got == 0) throw failure::SourceChanged(run.Path(), "the stream", "ended early");
    remaining -= static_cast<std::uint64_t>(got);
  }
  std::uint8_t probe[1];
  if (stream.Read(probe, 1) > 0) throw failure::SourceChanged(run.Path(), "the stream", "grew");
}

}  // namespace

platform::ErrorCode SourceFolder::OpenFile(const std::u16string& top, const std::u16string& folder,
                                           const std::u16string& name, platform::Handle* handle) {
  if (handle_ == platform::kNoFolder || top != top_ || folder != folder_) {
    Close();
    const platform::ErrorCode code = platform::OpenFolderBelow(top, folder, &handle_);
    if (code != platform::kSuccess) {
      handle_ = platform::kNoFolder;
      return code;
    }
    top_ = top;
    folder_ = folder;
  }
  return platform::OpenFileInFolder(handle_, name, handle);
}

void SourceFolder::Close() {
  if (handle_ != platform::kNoFolder) platform::CloseFolder(handle_);
  handle_ = platform::kNoFolder;
}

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
      file_(destination),
      chunk_(kWriteChunk) {
  buffer_.reserve(kWriteChunk);
}

void ImageOutput::SendTo(burner::ImageSink sink, void* sinkContext) {
  sink_ = sink;
  sinkContext_ = sinkContext;
  chunk_ = kStreamChunk;
}

void ImageOutput::Open() {
  if (sink_ == nullptr) {
    file_.Open();
    // Only a head start: a file system that cannot set the room aside places the image as it grows.
    static_cast<void>(platform::ReserveFileSpace(file_.handle(), static_cast<std::int64_t>(total_)));
  }
  Report();
}

std::uint8_t* ImageOutput::Reserve(std::size_t count) {
  if (buffer_.size() + count > chunk_) Flush();
  const std::size_t start = buffer_.size();
  buffer_.resize(start + count);
  return buffer_.data() + start;
}

void ImageOutput::Unreserve(std::size_t count) { buffer_.resize(buffer_.size() - count); }

std::size_t ImageOutput::Room() {
  if (buffer_.size() == chunk_) Flush();
  return chunk_ - buffer_.size();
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

namespace {

// The status of the files of one folder after another, as QueryFileStatus
// gives it, each asked from its folder held open (links followed, as the path
// is): the runs take a folder's files one after the other, so the system walks
// each folder's path once rather than each file's.
class FolderStatus {
 public:
  FolderStatus() = default;
  ~FolderStatus() { Close(); }
  FolderStatus(const FolderStatus&) = delete;
  FolderStatus& operator=(const FolderStatus&) = delete;

  platform::ErrorCode Query(const std::u16string& path, platform::FileStatus* status) {
    std::size_t name = path.size();
    while (name > 0 && !platform::IsNativeSeparator(path[name - 1])) --name;
    if (name < 2 || name == path.size()) return platform::QueryFileStatus(path, status);
    const std::u16string parent = path.substr(0, name - 1);
    if (folder_ == platform::kNoFolder || parent != path_) {
      Close();
      // A folder that may be searched but not listed is asked by the path.
      if (platform::OpenFolder(parent, &folder_) != platform::kSuccess) {
        folder_ = platform::kNoFolder;
        return platform::QueryFileStatus(path, status);
      }
      path_ = parent;
    }
    platform::DirectoryEntry entry;
    entry.name = path.substr(name);
    entry.path = path;
    return platform::QueryEntryFileStatus(folder_, entry, status);
  }

 private:
  void Close() {
    if (folder_ != platform::kNoFolder) platform::CloseFolder(folder_);
    folder_ = platform::kNoFolder;
  }

  std::u16string path_;
  platform::FolderHandle folder_ = platform::kNoFolder;
};

}  // namespace

std::vector<SourceState> CheckSources(const std::vector<DataRun>& runs) {
  std::vector<SourceState> found;
  FolderStatus folders;
  for (const DataRun& run : runs) {
    if (run.zero || run.node->stream) continue;
    const std::string& source = run.node->sourcePath;
    platform::FileStatus status;
    if (folders.Query(PlatformPath(source, "source"), &status) != platform::kSuccess ||
        status.kind == platform::FileKind::Directory) {
      throw failure::SourceMissing(source, run.Path());
    }
    if (static_cast<std::uint64_t>(status.size) != run.node->size) {
      throw failure::SourceSizeDiffers(source, run.Path(), static_cast<std::uint64_t>(status.size), run.node->size);
    }
    if (const std::optional<SourceState>& loaded = run.node->loaded) {
      if (status.identity != loaded->identity) throw failure::SourceReplaced(source, run.Path(), true);
      if (status.lastWriteTime != loaded->lastWriteTime) throw failure::SourceModified(source, run.Path(), true);
    } else {
      SourceState state;
      state.identity = status.identity;
      state.size = status.size;
      state.lastWriteTime = status.lastWriteTime;
      found.push_back(state);
    }
  }
  return found;
}

PlannedSource PlannedFor(const DataRun& run, const std::vector<SourceState>& found, std::size_t* next) {
  if (run.zero || run.node->stream) return {};
  if (run.node->loaded) return {&*run.node->loaded, true};
  return {&found.at((*next)++), false};
}

void CopySource(const DataRun& run, const PlannedSource& planned, ImageOutput* out) {
  if (run.node->stream) {
    CopyFromStream(run, out);
  } else if (CopyFromDisk(run, planned, out)) {
    return;
  }
  out->WriteZeros(static_cast<std::uint64_t>(run.sectors) * burner::kSectorSize - run.node->size);
}

}  // namespace quarn::datadisc
