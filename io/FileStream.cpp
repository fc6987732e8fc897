/*
 * Opens a platform file handle, checks each request against the stream's state and turns platform
 * error codes into exceptions. The path constructors funnel into Open, which validates first and
 * then goes through OpenHandle to TryOpenHandle; the native-path constructor calls TryOpenHandle
 * directly and looks for the cause only after a refusal. TakeFileType must follow a successful
 * open, because the operations that need seeking rely on canSeek_. Later calls share handle_,
 * where kInvalidHandle means closed, and position_, which is advanced by the byte counts the
 * platform reports. For Append, appendStart_ marks the lowest position that Seek and SetLength
 * accept.
 */
#include "io/FileStream.h"

#include "io/Directory.h"
#include "io/Exception.h"
#include "io/File.h"
#include "io/IOError.h"
#include "io/Path.h"
#include "io/StringUtil.h"

namespace quarn::io {

namespace {

// The closed test's object names; the variants with and without the full stop
// belong to different operations.
const char16_t kClosed[] = u"Stream has been closed";
// Length, LengthAtOpen, Seek and SetLength use the texts with the full stop, for closed and for
// unseekable streams alike; Position, SetPosition and ReadAt use those without it. Callers can see
// the difference, so the pairs must not be merged.
const char16_t kClosedStop[] = u"Stream has been closed.";
const char16_t kNoSeek[] = u"The stream does not support seeking";
const char16_t kNoSeekStop[] = u"The stream does not support seeking.";
const char16_t kNoRead[] = u"Stream does not support reading";
const char16_t kNoWrite[] = u"Stream does not support writing";
const char16_t kEnumRange[] = u"Enum value was out of legal range.";
const char16_t kAppendBack[] = u"Cannot seek back over pre-existing data in append mode";

// ReadWrite is 3, both bits at once, so access is tested with a mask and not by equality.
constexpr std::int32_t kReadBit = 1;
constexpr std::int32_t kWriteBit = 2;

// Scoped enums don't convert to integers by themselves; these overloads give the number for range
// checks, masks and messages.
std::int32_t Value(FileMode mode) { return static_cast<std::int32_t>(mode); }
std::int32_t Value(FileAccess access) { return static_cast<std::int32_t>(access); }
std::int32_t Value(FileShare share) { return static_cast<std::int32_t>(share); }

// Append must default to Write alone, since Open refuses Append combined with the read bit.
FileAccess DefaultAccess(FileMode mode) { return mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite; }
// Chained with DefaultAccess, a stream opened by path and mode alone gets ReadWrite and share Read
// for Create, but Write and share None for Append.
FileShare DefaultShare(FileAccess access) { return access == FileAccess::Write ? FileShare::None : FileShare::Read; }

// Append maps to the same disposition as OpenOrCreate, so the rule that its file must already
// exist is kept by Open's existence check and not by the value returned here.
platform::Disposition DispositionOf(FileMode mode) {
  switch (mode) {
    case FileMode::CreateNew:
      return platform::Disposition::CreateNew;
    case FileMode::Create:
      return platform::Disposition::CreateAlways;
    case FileMode::Open:
      return platform::Disposition::OpenExisting;
    case FileMode::Truncate:
      return platform::Disposition::TruncateExisting;
    case FileMode::OpenOrCreate:
    case FileMode::Append:
    default:
      return platform::Disposition::OpenAlways;
  }
}

// Must run before count is cast to unsigned: a count of -1 would otherwise reach the platform as
// 4294967295. The buffer's size is unknown here, so the caller must guarantee room for offset +
// count bytes.
void CheckOffsetAndCount(std::int32_t offset, std::int32_t count) {
  if (offset < 0) throw ArgumentOutOfRangeException(u"offset", u"< 0");
  if (count < 0) throw ArgumentOutOfRangeException(u"count", u"< 0");
}

// 64-bit sums wrap as the machine's arithmetic does instead of being undefined;
// a wrapped target is negative and refused as a seek before the beginning.
std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
  // Unsigned addition is defined modulo 2^64. For example, 9223372036854775807 + 1 comes back as
  // -9223372036854775808, which Seek's test for a negative target then catches.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace

FileStream::FileStream(const std::u16string& path, FileMode mode) : FileStream(path, mode, DefaultAccess(mode)) {}

FileStream::FileStream(const std::u16string& path, FileMode mode, FileAccess access)
    : FileStream(path, mode, access, DefaultShare(access)) {}

// The fields are set before the body runs because TryOpenHandle takes access, share and mode from
// them and not from Open's parameters.
FileStream::FileStream(const std::u16string& path, FileMode mode, FileAccess access, FileShare share)
    : name_(path), mode_(mode), access_(access), share_(share) {
  Open(name_, mode, access, share);
}

FileStream::FileStream(platform::Handle handle, FileAccess access, const std::u16string& name)
    : name_(name), mode_(FileMode::Open), access_(access), share_(FileShare::None) {
  // Both checks come before handle_ is assigned, so a refused handle is never owned by this object
  // and stays with the caller.
  if (Value(access) < 1 || Value(access) > 3) throw ArgumentOutOfRangeException(u"access", kEnumRange);
  if (handle == platform::kInvalidHandle) throw ArgumentException(u"Invalid handle.", u"handle");
  handle_ = handle;
  TakeFileType();
  if (canSeek_) {
    // Start where the handle stands, so Position() tells the truth from the first call.
    std::int64_t here = 0;
    // Moving by 0 from the current place only asks where the handle stands. If the query fails,
    // position_ keeps its initial 0 and construction still succeeds.
    if (platform::SetFilePointer(handle_, 0, platform::MoveMethod::Current, &here) == platform::kSuccess) {
      position_ = here;
    }
  }
}

FileStream::~FileStream() {
  try {
    Close();
  } catch (const Exception&) {
    // The handle cannot be used again either way; a destructor must not throw.
  }
}

void FileStream::Open(const std::u16string& path, FileMode mode, FileAccess access, FileShare share) {
  if (path.empty()) throw ArgumentException(u"Name is empty.");
  // An enum with a fixed underlying type can hold any 32-bit number through a cast, so the ranges
  // are tested at run time.
  if (Value(mode) < 1 || Value(mode) > 6) throw ArgumentOutOfRangeException(u"mode", kEnumRange);
  if (Value(access) < 1 || Value(access) > 3) throw ArgumentOutOfRangeException(u"access", kEnumRange);
  if (Value(share) < 0 || Value(share) > 3) throw ArgumentOutOfRangeException(u"share", kEnumRange);
  if (IndexOfAny(path, Path::InvalidPathChars.c_str()) >= 0) throw ArgumentException(u"Name has invalid characters.");
  if (Directory::Exists(path)) {
    throw UnauthorizedAccessException(Format(u"Access to the path '%s' is denied.", Path::GetFullPath(path)));
  }
  if (mode == FileMode::Append && (Value(access) & kReadBit) != 0) {
    throw ArgumentException(u"Append access can be requested only in write-only mode.");
  }
  // For example, Create (2) with Read (1) is refused as "FileMode: 2 with FileAccess: 1", while
  // Open and OpenOrCreate pass with Read alone.
  if ((Value(access) & kWriteBit) == 0 && mode != FileMode::Open && mode != FileMode::OpenOrCreate) {
    throw ArgumentException(
        Format(u"Combining FileMode: %d with FileAccess: %d is invalid.", Value(mode), Value(access)));
  }
  // An empty directory part leaves no parent to test, so the check is skipped for it.
  const std::u16string directory = Path::GetDirectoryName(path);
  if (!directory.empty()) {
    const std::u16string full = Path::GetFullPath(directory);
    if (!Directory::Exists(full)) {
      throw DirectoryNotFoundException(Format(u"Could not find a part of the path '%s'.", full));
    }
  }
  // CreateNew is left out: whether its file already exists is decided by the platform during the
  // open itself, not by a separate check beforehand.
  const bool mustExist = mode == FileMode::Open || mode == FileMode::Truncate || mode == FileMode::Append;
  if (mustExist && !File::Exists(path)) {
    throw FileNotFoundException(Format(u"Could not find file '%s'.", path), path);
  }
  OpenHandle();
  TakeFileType();
  // Seek runs while appendStart_ is still 0, so it may move freely to the end; only then is the
  // limit set. With a 100-byte file appendStart_ becomes 100, and a later Seek(-10, End) targets
  // 90 and is refused. After 20 more bytes are written the same call targets 110 and succeeds.
  if (canSeek_ && mode == FileMode::Append) {
    try {
      Seek(0, SeekOrigin::End);
      appendStart_ = Position();
    } catch (const Exception&) {
      // No stream comes into being, so nobody else would ever close the handle.
      platform::CloseHandle(handle_);
      handle_ = platform::kInvalidHandle;
      throw;
    }
  }
}

std::unique_ptr<FileStream> FileStream::OpenNativeForReading(const std::u16string& nativePath) {
  // The tagged constructor is private, so std::make_unique could not call it; the object is
  // created here and handed to the pointer at once.
  return std::unique_ptr<FileStream>(new FileStream(NativeTag{}, nativePath));
}

// name_ keeps the path as given for messages, while only the platform calls see the verbatim form.
// No Windows path check or Append positioning is needed, so position_ simply stays 0.
FileStream::FileStream(NativeTag, const std::u16string& nativePath)
    : name_(nativePath), mode_(FileMode::Open), access_(FileAccess::Read), share_(FileShare::Read) {
  if (nativePath.empty()) throw ArgumentException(u"Name is empty.");
  const std::u16string verbatim = platform::VerbatimPath(nativePath);
  // The open itself tells what a status query first would: the system refuses
  // a missing file as missing and a folder as access denied, so a file that
  // opens costs no query, and only a refusal asks which of the two it was.
  const platform::ErrorCode code = TryOpenHandle(verbatim);
  if (code == platform::kSuccess) {
    TakeFileType();
    return;
  }
  // A missing folder on the way is reported as a missing file too, unlike Open, which throws
  // DirectoryNotFoundException for it.
  if (code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound) {
    throw FileNotFoundException(Format(u"Could not find file '%s'.", nativePath), nativePath);
  }
  // Access denied can also mean an ordinary file without permission. Only a confirmed directory
  // gets UnauthorizedAccessException; if the query fails or finds another kind, the original open
  // code is reported below.
  platform::FileStatus status;
  if (code == platform::kErrorAccessDenied && platform::QueryFileStatus(verbatim, &status) == platform::kSuccess &&
      status.kind == platform::FileKind::Directory) {
    throw UnauthorizedAccessException(Format(u"Access to the path '%s' is denied.", nativePath));
  }
  throw MakeIOException(name_, code);
}

void FileStream::OpenHandle() {
  const platform::ErrorCode code = TryOpenHandle(name_);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
}

// Returns the code instead of throwing so that the native constructor can examine a refusal.
// handle_ is assigned only on success, so a failed attempt leaves the stream closed.
platform::ErrorCode FileStream::TryOpenHandle(const std::u16string& platformPath) {
  std::uint32_t desired = 0;
  if ((Value(access_) & kReadBit) != 0) desired |= platform::kGenericRead;
  if ((Value(access_) & kWriteBit) != 0) desired |= platform::kGenericWrite;
  // The FileShare numbers 0 to 3 are handed on unchanged as the platform's share bits, so
  // renumbering the enum would change what other opens may do.
  const auto shareMode = static_cast<std::uint32_t>(Value(share_));
  platform::Handle handle = platform::kInvalidHandle;
  const platform::ErrorCode code =
      platform::OpenFile(platformPath, desired, shareMode, DispositionOf(mode_), platform::kAttributeNormal, &handle);
  if (code != platform::kSuccess) return code;
  // kInvalidHandle doubles as the closed mark, so a success that delivers it must count as an
  // error; otherwise the new stream would look closed.
  if (handle == platform::kInvalidHandle) return platform::kErrorInvalidHandle;
  handle_ = handle;
  return platform::kSuccess;
}

void FileStream::TakeFileType() { canSeek_ = platform::GetFileType(handle_) == platform::FileType::Disk; }

void FileStream::ThrowIfClosed(const char16_t* objectName) const {
  if (IsClosed()) throw ObjectDisposedException(objectName);
}

bool FileStream::CanRead() const { return (Value(access_) & kReadBit) != 0; }
void FileStream::AdviseSequentialRead() {
  // The result is dropped because this is only a hint: a refusal must not stop the reading that
  // follows.
  if (!IsClosed()) static_cast<void>(platform::AdviseSequentialRead(handle_));
}

bool FileStream::CanSeek() const { return canSeek_; }
bool FileStream::CanWrite() const { return (Value(access_) & kWriteBit) != 0; }

std::int64_t FileStream::Length() {
  ThrowIfClosed(kClosedStop);
  if (!CanSeek()) throw NotSupportedException(kNoSeekStop);
  std::int64_t size = 0;
  const platform::ErrorCode code = platform::GetFileSize(handle_, &size);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  return size;
}

std::int64_t FileStream::LengthAtOpen() {
  ThrowIfClosed(kClosedStop);
  if (!CanSeek()) throw NotSupportedException(kNoSeekStop);
  std::int64_t size = 0;
  const platform::ErrorCode code = platform::GetOpenedFileSize(handle_, &size);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  return size;
}

std::int64_t FileStream::Position() {
  ThrowIfClosed(kClosed);
  if (!CanSeek()) throw NotSupportedException(kNoSeek);
  // Answered from the stored position without a platform call, so the operations that move the
  // stream must keep position_ up to date.
  return position_;
}

void FileStream::SetPosition(std::int64_t value) {
  ThrowIfClosed(kClosed);
  if (!CanSeek()) throw NotSupportedException(kNoSeek);
  // Tested here although Seek would refuse a negative target as well, because Seek would throw
  // IOException instead.
  if (value < 0) throw ArgumentOutOfRangeException(u"Attempt to set the position to a negative value");
  Seek(value, SeekOrigin::Begin);
}

void FileStream::Close() {
  if (IsClosed()) return;
  const platform::ErrorCode code = platform::CloseHandle(handle_);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  // Cleared only after a successful close, which makes a repeated Close do nothing and lets a
  // refused one be tried again.
  handle_ = platform::kInvalidHandle;
}

// With no buffer in the stream there is nothing to write out; only the closed test remains.
void FileStream::Flush() { ThrowIfClosed(kClosed); }

std::int32_t FileStream::Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) {
  ThrowIfClosed(kClosed);
  if (buffer == nullptr) throw ArgumentNullException(u"buffer");
  if (!CanRead()) throw NotSupportedException(kNoRead);
  CheckOffsetAndCount(offset, count);
  std::uint32_t done = 0;
  const platform::ErrorCode code =
      platform::ReadFile(handle_, buffer + offset, static_cast<std::uint32_t>(count), &done);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  // The count actually read is added, not the count asked for: a request for 100 bytes that yields
  // 30 moves the position by 30 and returns 30.
  position_ += done;
  return static_cast<std::int32_t>(done);
}

std::int32_t FileStream::ReadAt(std::int64_t position, std::uint8_t* buffer, std::int32_t offset, std::int32_t count) {
  ThrowIfClosed(kClosed);
  if (buffer == nullptr) throw ArgumentNullException(u"buffer");
  if (!CanRead()) throw NotSupportedException(kNoRead);
  if (!CanSeek()) throw NotSupportedException(kNoSeek);
  CheckOffsetAndCount(offset, count);
  if (position < 0) throw ArgumentOutOfRangeException(u"position", u"< 0");
  std::uint32_t done = 0;
  // The file offset travels with the call, and position_ is deliberately not advanced afterwards.
  const platform::ErrorCode code =
      platform::ReadFileAt(handle_, buffer + offset, static_cast<std::uint32_t>(count), position, &done);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  return static_cast<std::int32_t>(done);
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  ThrowIfClosed(kClosedStop);
  if (!CanSeek()) throw NotSupportedException(kNoSeekStop);
  std::int64_t target = 0;
  switch (origin) {
    case SeekOrigin::Begin:
      target = offset;
      break;
    case SeekOrigin::Current:
      target = WrappingAdd(offset, Position());
      break;
    case SeekOrigin::End:
      target = WrappingAdd(offset, Length());
      break;
    default:
      throw ArgumentException(u"Invalid SeekOrigin", u"origin");
  }
  // This test comes first, so a negative target gets this message on an Append stream too. In
  // other modes appendStart_ is 0, and the next test can then never apply.
  if (target < 0) throw IOException(u"Attempted to Seek before the beginning of the stream.");
  if (target < appendStart_) throw IOException(kAppendBack);
  std::int64_t reached = 0;
  // Whatever the origin, the move is made from the beginning with the target already checked, and
  // position_ takes the place the platform reports.
  const platform::ErrorCode code = platform::SetFilePointer(handle_, target, platform::MoveMethod::Begin, &reached);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  position_ = reached;
  return position_;
}

void FileStream::SetLength(std::int64_t value) {
  ThrowIfClosed(kClosedStop);
  if (!CanSeek()) throw NotSupportedException(kNoSeekStop);
  if (!CanWrite()) throw NotSupportedException(kNoWrite);
  if (value < 0) throw ArgumentOutOfRangeException(u"Length is less than 0");
  // Cutting into the data an Append stream must keep would truncate the file and
  // then fail to move the position back; refuse it before anything changes.
  if (value < appendStart_) throw IOException(kAppendBack);
  // The end of file is set at the handle's pointer, so the pointer is moved to value and put back
  // afterwards. Each step runs only if the one before succeeded. Shrinking to 50 from position 80
  // moves the pointer to 50, cuts, returns to 80, and the last line then brings the stream to 50;
  // from position 20 it stays at 20.
  std::int64_t saved = 0;
  platform::ErrorCode code = platform::SetFilePointer(handle_, 0, platform::MoveMethod::Current, &saved);
  if (code == platform::kSuccess) code = platform::SetFilePointer(handle_, value, platform::MoveMethod::Begin, nullptr);
  if (code == platform::kSuccess) code = platform::SetEndOfFile(handle_);
  if (code == platform::kSuccess) code = platform::SetFilePointer(handle_, saved, platform::MoveMethod::Begin, nullptr);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  if (Position() > value) SetPosition(value);
}

void FileStream::Write(const std::uint8_t* buffer, std::int32_t offset, std::int32_t count) {
  ThrowIfClosed(kClosed);
  if (buffer == nullptr) throw ArgumentNullException(u"src");
  if (!CanWrite()) throw NotSupportedException(kNoWrite);
  CheckOffsetAndCount(offset, count);
  std::uint32_t done = 0;
  const platform::ErrorCode code =
      platform::WriteFile(handle_, buffer + offset, static_cast<std::uint32_t>(count), &done);
  if (code != platform::kSuccess) throw MakeIOException(name_, code);
  // Advances by the number of bytes the platform reports as written.
  position_ += done;
}

}  // namespace quarn::io
