#include "fileaccess/DVDFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <climits>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fileaccess/TextConversion.h"
#include "io/Exception.h"
#include "io/FileStream.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/Sector.h"

using quarn::burner::IDataFile;
using quarn::burner::IDataStream;

IDataFile* FindDataFile(IDataFile* folder, const char16_t* path) {
  if (folder == nullptr || path == nullptr) return nullptr;
  const std::string utf8 = ToUtf8(path);
  return folder->FindByPath(utf8.c_str(), 0);
}

// ---------------------------------------------------------------------------
// DVDFileInput

std::int32_t IDVDInput::ReadShared(std::int64_t, void*, std::int32_t) const { return -1; }

std::int32_t IDVDInput::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  if (count < 0 || !Seek(position)) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t n = Read(out + done, count - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

DVDFileInput::DVDFileInput(std::u16string path) : path_(std::move(path)) {}

DVDFileInput::~DVDFileInput() { DVDFileInput::Close(); }

bool DVDFileInput::Open() {
  Close();
  try {
    // A node's source path is the system's own name of the file, not a path
    // written by the Windows rules: on POSIX a folder may be called "Tom | Jerry?".
    stream_ = quarn::io::FileStream::OpenNativeForReading(path_);
    blockLength_ = 0;
    blockStart_ = position_ = streamPosition_ = 0;
  } catch (const quarn::Exception&) {
    Close();
    return false;
  }
  return stream_ != nullptr;
}

void DVDFileInput::Close() {
  if (!stream_) return;
  try {
    stream_->Close();
  } catch (const quarn::Exception&) {
    // A read-only handle that the platform refuses to close has nothing to lose;
    // the stream's destructor gives it another try.
  }
  stream_.reset();
}

bool DVDFileInput::GetSize(std::int64_t* size) {
  if (!stream_ || size == nullptr) return false;
  try {
    *size = stream_->Length();
    return true;
  } catch (const quarn::Exception&) {
    return false;
  }
}

bool DVDFileInput::GetOpenedSize(std::int64_t* size) {
  if (!stream_ || size == nullptr) return false;
  try {
    *size = stream_->LengthAtOpen();
    return true;
  } catch (const quarn::Exception&) {
    return false;
  }
}

bool DVDFileInput::Seek(std::int64_t position) {
  if (!stream_) return false;
  // A position inside the block read ahead needs no call to the stream.
  if (position >= blockStart_ && position <= blockStart_ + static_cast<std::int64_t>(blockLength_)) {
    position_ = position;
    return true;
  }
  try {
    if (stream_->Seek(position, quarn::io::SeekOrigin::Begin) != position) return false;
  } catch (const quarn::Exception&) {
    return false;
  }
  position_ = streamPosition_ = position;
  blockLength_ = 0;
  blockStart_ = position;
  return true;
}

void DVDFileInput::SyncStream() {
  if (streamPosition_ != position_) streamPosition_ = stream_->Seek(position_, quarn::io::SeekOrigin::Begin);
}

bool DVDFileInput::ReadFrom(std::int64_t position, std::uint8_t* out, std::int32_t count, std::int32_t* done,
                            std::uint32_t* error) const {
  *done = 0;
  try {
    // Positional reads: the stream stays where it stood.
    while (*done < count) {
      const std::int32_t n = stream_->ReadAt(position + *done, out + *done, 0, count - *done);
      if (n <= 0) break;
      *done += n;
    }
  } catch (const quarn::Exception& failure) {
    const auto* system = dynamic_cast<const quarn::SystemException*>(&failure);
    *error = system != nullptr ? static_cast<std::uint32_t>(system->ErrorCode()) : 0;
    return false;
  }
  return true;
}

std::int32_t DVDFileInput::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  if (!stream_ || count < 0 || position < 0) return -1;
  std::int32_t done = 0;
  std::uint32_t error = 0;
  const bool read = ReadFrom(position, static_cast<std::uint8_t*>(buffer), count, &done, &error);
  // The next Read goes on from here.
  position_ = position + done;
  if (!read) {
    lastReadError_ = error;
    return -1;
  }
  return done;
}

std::int32_t DVDFileInput::ReadShared(std::int64_t position, void* buffer, std::int32_t count) const {
  if (!stream_ || count < 0 || position < 0) return -1;
  std::int32_t done = 0;
  std::uint32_t error = 0;
  try {
    return ReadFrom(position, static_cast<std::uint8_t*>(buffer), count, &done, &error) ? done : -1;
  } catch (...) {
    return -1;
  }
}

std::int32_t DVDFileInput::Read(void* buffer, std::int32_t count) {
  if (!stream_) return -1;
  if (count < 0) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  try {
    while (done < count) {
      const std::int64_t blockEnd = blockStart_ + static_cast<std::int64_t>(blockLength_);
      if (position_ >= blockStart_ && position_ < blockEnd) {
        const std::int64_t available = blockEnd - position_;
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(available, count - done));
        std::memcpy(out + done, block_.get() + (position_ - blockStart_), static_cast<std::size_t>(n));
        done += n;
        position_ += n;
        continue;
      }
      SyncStream();
      if (count - done >= kReadAhead) {
        // A large read goes straight into the caller's buffer.
        const std::int32_t n = stream_->Read(out + done, 0, count - done);
        if (n <= 0) break;
        done += n;
        position_ += n;
        streamPosition_ += n;
        continue;
      }
      if (!block_) block_.reset(new std::uint8_t[kReadAhead]);
      blockLength_ = 0;
      const std::int32_t n = stream_->Read(block_.get(), 0, kReadAhead);
      blockLength_ = static_cast<std::size_t>(n > 0 ? n : 0);
      blockStart_ = position_;
      streamPosition_ += static_cast<std::int64_t>(blockLength_);
      if (n <= 0) break;  // the end of the file
    }
  } catch (const quarn::Exception& failure) {
    blockLength_ = 0;
    blockStart_ = position_;
    const auto* system = dynamic_cast<const quarn::SystemException*>(&failure);
    lastReadError_ = system != nullptr ? static_cast<std::uint32_t>(system->ErrorCode()) : 0;
    return -1;
  }
  return done;
}

// ---------------------------------------------------------------------------
// CDVDStreamInput

CDVDStreamInput::CDVDStreamInput(IDataFile* file) : file_(quarn::Ref<IDataFile>::Share(file)) {}

// Here, where the node's class is complete, the held reference is given back.
CDVDStreamInput::~CDVDStreamInput() = default;

bool CDVDStreamInput::Open() {
  blockLength_ = 0;
  blockStart_ = position_ = streamPosition_ = 0;
  IDataStream* stream = file_->GetStream();
  return stream != nullptr && stream->Open(file_->GetStreamContext());
}

void CDVDStreamInput::Close() {
  blockLength_ = 0;
  if (IDataStream* stream = file_->GetStream()) stream->Close(file_->GetStreamContext());
}

bool CDVDStreamInput::GetSize(std::int64_t* size) {
  if (size == nullptr) return false;
  IDataStream* stream = file_->GetStream();
  const std::int64_t length = stream != nullptr ? stream->GetSize(file_->GetStreamContext()) : 0;
  // A stream answers -1 when it does not know its length; a file of unknown
  // length cannot be laid out in sectors, so it does not open.
  if (length < 0) return false;
  *size = length;
  return true;
}

bool CDVDStreamInput::Seek(std::int64_t position) {
  IDataStream* stream = file_->GetStream();
  if (stream == nullptr) return false;
  // A position inside the block read ahead needs no call to the stream.
  if (position >= blockStart_ && position <= blockStart_ + static_cast<std::int64_t>(blockLength_)) {
    position_ = position;
    return true;
  }
  if (!stream->Seek(position, file_->GetStreamContext())) return false;
  position_ = streamPosition_ = blockStart_ = position;
  blockLength_ = 0;
  return true;
}

std::int32_t CDVDStreamInput::ReadStream(std::uint8_t* out, std::int32_t count) {
  IDataStream* stream = file_->GetStream();
  if (stream == nullptr) return -1;
  if (streamPosition_ != position_) {
    if (!stream->Seek(position_, file_->GetStreamContext())) return -1;
    streamPosition_ = position_;
  }
  const std::int32_t delivered = stream->Read(out, count, file_->GetStreamContext());
  // Only 0..count is a real result; anything else (-1, or a claim of more bytes
  // than the buffer holds) is a failed read.
  if (delivered < 0 || delivered > count) {
    streamPosition_ = -1;
    return -1;
  }
  streamPosition_ += delivered;
  return delivered;
}

std::int32_t CDVDStreamInput::Read(void* buffer, std::int32_t count) {
  if (file_->GetStream() == nullptr || count < 0) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int64_t blockEnd = blockStart_ + static_cast<std::int64_t>(blockLength_);
    if (position_ >= blockStart_ && position_ < blockEnd) {
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(blockEnd - position_, count - done));
      std::memcpy(out + done, block_.get() + (position_ - blockStart_), static_cast<std::size_t>(n));
      done += n;
      position_ += n;
      // A block the stream gave short ends this read, as the stream's own short answer would have.
      if (done < count && blockLength_ < static_cast<std::size_t>(blockAsked_)) break;
      continue;
    }
    // The block asks for no more than the stream's length leaves, so that a
    // stream claiming more bytes than it has is still caught claiming more than asked.
    std::int64_t length = 0;
    const std::int64_t left = GetSize(&length) ? length - position_ : 0;
    if (count - done < kReadAhead && left > count - done) {
      if (!block_) block_.reset(new std::uint8_t[kReadAhead]);
      blockLength_ = 0;
      blockStart_ = position_;
      const std::int32_t n =
          ReadStream(block_.get(), static_cast<std::int32_t>(std::min<std::int64_t>(left, kReadAhead)));
      if (n == 0) break;  // the end of the stream
      if (n > 0) {
        blockLength_ = static_cast<std::size_t>(n);
        blockAsked_ = static_cast<std::int32_t>(std::min<std::int64_t>(left, kReadAhead));
        continue;
      }
    }
    // A large read, or a block the stream could not give whole: straight into the caller's buffer.
    const std::int32_t n = ReadStream(out + done, count - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
    position_ += n;
    // A short answer ends this read, as the stream gave it.
    if (done < count) break;
  }
  return done;
}

std::int32_t CDVDStreamInput::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  if (count < 0 || position < 0) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  position_ = position;
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t n = ReadStream(out + done, count - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
    position_ += n;
  }
  return done;
}

// ---------------------------------------------------------------------------
// MemoryInput

bool MemoryInput::Open() {
  position_ = 0;
  return true;
}

void MemoryInput::Close() {}

bool MemoryInput::GetSize(std::int64_t* size) {
  if (size == nullptr) return false;
  *size = size_;
  return true;
}

bool MemoryInput::Seek(std::int64_t position) {
  if (position < 0) return false;
  position_ = position;
  return true;
}

std::int32_t MemoryInput::Read(void* buffer, std::int32_t count) {
  const std::int32_t n = ReadShared(position_, buffer, count);
  if (n > 0) position_ += n;
  return n;
}

std::int32_t MemoryInput::ReadShared(std::int64_t position, void* buffer, std::int32_t count) const {
  if (count < 0 || position < 0) return -1;
  const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(size_ - position, 0, count));
  if (n > 0) std::memcpy(buffer, bytes_ + position, static_cast<std::size_t>(n));
  return n;
}

// ---------------------------------------------------------------------------
// DVDFileImpl

DVDFileImpl::~DVDFileImpl() { Close(); }

bool DVDFileImpl::Open(IDataFile* folder, const char16_t* path) {
  // The look-up's reference is given back on the way out; the tree keeps the node alive.
  const quarn::Ref<IDataFile> node = quarn::Ref<IDataFile>::Adopt(FindDataFile(folder, path));
  if (!node) return false;
  return OpenDataFile(node.get());
}

bool DVDFileImpl::OpenDataFile(IDataFile* file) {
  Close();
  if (file == nullptr) return false;
  std::unique_ptr<IDVDInput> input;
  switch (file->GetSourceKind()) {
    case 0:
      input = std::make_unique<DVDFileInput>(ToWide(file->GetSourcePath()));
      break;
    case 1:
      input = std::make_unique<CDVDStreamInput>(file);
      break;
    default:
      return false;
  }
  if (!input->Open()) {
    input->Close();
    return false;
  }
  std::int64_t size = 0;
  if (!input->GetOpenedSize(&size)) {
    input->Close();
    return false;
  }
  input_ = std::move(input);
  size_ = size;
  file_ = file;
  return true;
}

bool DVDFileImpl::OpenDataFileWhole(IDataFile* file, std::int64_t largest) {
  Close();
  if (file == nullptr) return false;
  if (file->GetSourceKind() == quarn::burner::kSourceKindFile) {
    std::int64_t count = 0;
    if (const void* recorded = quarn::burner::GetRecordedSourceBytes(file, &count)) {
      // The record lives as long as the node keeps it: nothing records again
      // on a node that has a record, and the tree does not change while it
      // is laid out.
      input_ = std::make_unique<MemoryInput>(static_cast<const std::uint8_t*>(recorded), count);
      size_ = count;
      file_ = file;
      return true;
    }
  }
  if (!OpenDataFile(file)) return false;
  if (file->GetSourceKind() != quarn::burner::kSourceKindFile || size_ > largest || size_ > INT32_MAX) return true;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
  const std::int32_t got = input_->ReadAt(0, bytes.data(), static_cast<std::int32_t>(size_));
  if (got < 0) return OpenDataFile(file);
  bytes.resize(static_cast<std::size_t>(got));
  input_->Close();
  size_ = got;
  std::int64_t count = 0;
  const void* recorded = nullptr;
  if (quarn::burner::RecordSourceBytes(file, bytes.data(), got) &&
      (recorded = quarn::burner::GetRecordedSourceBytes(file, &count)) != nullptr && count == got) {
    // Read from the record: one copy of the file's bytes, where the read's
    // buffer goes back to the heap for the next file's.
    input_ = std::make_unique<MemoryInput>(static_cast<const std::uint8_t*>(recorded), count);
  } else {
    input_ = std::make_unique<MemoryInput>(std::move(bytes));
  }
  return true;
}

void DVDFileImpl::Close() {
  size_ = 0;
  if (input_) {
    input_->Close();
    input_.reset();
  }
  file_ = nullptr;
}

std::int32_t DVDFileImpl::Read(void* buffer, std::int32_t count) { return input_ ? input_->Read(buffer, count) : 0; }

bool DVDFileImpl::Seek(std::int64_t position) { return input_ ? input_->Seek(position) : false; }

std::int64_t DVDFileImpl::GetSize() const { return input_ ? size_ : -1; }

std::uint32_t DVDFileImpl::GetLastReadError() const { return input_ ? input_->GetLastReadError() : 0; }

std::int32_t DVDFileImpl::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  return input_ ? input_->ReadAt(position, buffer, count) : -1;
}

std::int32_t DVDFileImpl::ReadShared(std::int64_t position, void* buffer, std::int32_t count) const {
  return input_ ? input_->ReadShared(position, buffer, count) : -1;
}

std::int32_t DVDFileImpl::GetSizeInSectors() const {
  return input_ ? static_cast<std::int32_t>(size_ / quarn::burner::kSectorSize) : -1;
}

namespace {

// Below this many reads a batch is read by the caller alone.
constexpr std::size_t kSharedReadsFrom = 256;
// Reads a thread takes at a time.
constexpr std::size_t kReadsPerTake = 32;
// Beyond this many threads they wait on one another in the page cache.
constexpr unsigned kMostReadThreads = 4;
constexpr std::int32_t kSector = static_cast<std::int32_t>(quarn::burner::kSectorSize);

}  // namespace

struct SectorReader::Shared {
  std::mutex mutex;
  std::condition_variable started;   // a batch is there, or the reader stops
  std::condition_variable finished;  // the last thread left the batch
  std::uint64_t batch = 0;           // counts the batches handed out
  bool open = false;                 // the batch takes threads still
  bool stopping = false;
  const SectorRead* reads = nullptr;
  std::size_t count = 0;
  std::uint8_t* buffer = nullptr;
  std::int32_t* got = nullptr;
  std::atomic<std::size_t> next{0};  // the first read not yet taken
  std::size_t working = 0;           // threads inside the batch

  // Reads from the batch until none is left. Called with the batch's fields
  // read under the lock, while the batch holds this thread in `working`.
  void Take(const SectorRead* reads, std::size_t count, std::uint8_t* buffer, std::int32_t* got) {
    for (;;) {
      const std::size_t first = next.fetch_add(kReadsPerTake, std::memory_order_relaxed);
      if (first >= count) return;
      const std::size_t end = std::min(count, first + kReadsPerTake);
      for (std::size_t i = first; i < end; ++i)
        got[i] = reads[i].file->ReadShared(reads[i].position, buffer + i * kSector, reads[i].count);
    }
  }
};

SectorReader::SectorReader() : shared_(std::make_unique<Shared>()) {}

SectorReader::~SectorReader() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->started.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SectorReader::Work() {
  Shared& shared = *shared_;
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(shared.mutex);
  for (;;) {
    shared.started.wait(lock, [&] { return shared.stopping || (shared.open && shared.batch != seen); });
    if (shared.stopping) return;
    seen = shared.batch;
    ++shared.working;
    const SectorRead* reads = shared.reads;
    const std::size_t count = shared.count;
    std::uint8_t* buffer = shared.buffer;
    std::int32_t* got = shared.got;
    lock.unlock();
    shared.Take(reads, count, buffer, got);
    lock.lock();
    if (--shared.working == 0) shared.finished.notify_all();
  }
}

void SectorReader::Read(const SectorRead* reads, std::size_t count, std::uint8_t* buffer, std::int32_t* got) {
  if (count == 0) return;
  bool shared = count >= kSharedReadsFrom;
  for (std::size_t i = 0; shared && i < count; ++i)
    shared = reads[i].file != nullptr && reads[i].file->ReadsShared() && reads[i].count <= kSector;
  if (shared && !started_) {
    started_ = true;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = std::min(cores, kMostReadThreads);
    try {
      while (threads_.size() + 1 < wanted) threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked: the reads are shared among those there are.
    }
  }
  if (!shared || threads_.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      const SectorRead& read = reads[i];
      const std::int32_t wanted = std::clamp<std::int32_t>(read.count, 0, kSector);
      got[i] = read.file != nullptr ? read.file->ReadAt(read.position, buffer + i * kSector, wanted) : -1;
    }
    return;
  }
  Shared& state = *shared_;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.reads = reads;
    state.count = count;
    state.buffer = buffer;
    state.got = got;
    state.next.store(0, std::memory_order_relaxed);
    state.open = true;
    ++state.batch;
    ++state.working;  // this thread
  }
  state.started.notify_all();
  state.Take(reads, count, buffer, got);
  std::unique_lock<std::mutex> lock(state.mutex);
  --state.working;
  // Every thread that joined the batch is out of it before it closes; one
  // that wakes later finds it closed and waits for the next.
  state.finished.wait(lock, [&] { return state.working == 0; });
  state.open = false;
}
