// A stream over a platform file handle, opened by path with a mode, an access
// and a share mode.
//
// The constructor validates its arguments and the path before it asks the
// platform for a handle, so that the common failures arrive as specific
// exceptions; each failing platform call after that throws
// MakeIOException(name, code). There is no buffer: every Read, Write and Seek is
// one platform call, and the stream keeps its own 64-bit position. A failed check
// leaves the stream as it was; a failed platform read, write or seek leaves the
// position unchanged.
//
// Share modes: on every platform a conflicting open by this process fails with
// the platform's sharing-violation code (32). On POSIX other processes are not
// held back by them; on Windows the system enforces them for every process.
//
// Ownership: a FileStream owns its handle; Close and the destructor release it.
// One thread uses a stream at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/Stream.h"
#include "platform/Platform.h"

namespace quarn::io {

// The numbers are what callers pass and what Open checks (1..6).
enum class FileMode : std::int32_t {
  CreateNew = 1,     // fails at the platform when the file exists
  Create = 2,        // creates, or truncates an existing file
  Open = 3,          // the file must exist
  OpenOrCreate = 4,  // opens, or creates a missing file
  Truncate = 5,      // the file must exist; it is emptied
  Append = 6,        // the file must exist; writes go to its end, never before
};

// Tested as bits: 1 reading, 2 writing (1..3).
enum class FileAccess : std::int32_t { Read = 1, Write = 2, ReadWrite = 3 };

// What other opens of the same file may do meanwhile (0..3).
enum class FileShare : std::int32_t { None = 0, Read = 1, Write = 2, ReadWrite = 3 };

class FileStream : public Stream {
 public:
  // Access Write for Append, else ReadWrite; share Read.
  FileStream(const std::u16string& path, FileMode mode);
  // Share None when access is Write, else Read.
  FileStream(const std::u16string& path, FileMode mode, FileAccess access);
  // Opens with the checks below, in this order; the first failure throws and no stream exists:
  //  1 empty path: ArgumentException "Name is empty."
  //  2-4 mode, access, share out of range: ArgumentOutOfRangeException("mode" / "access" / "share",
  //      "Enum value was out of legal range.")
  //  5 invalid path character: ArgumentException "Name has invalid characters."
  //  6 path is a directory: UnauthorizedAccessException "Access to the path '<full path>' is denied."
  //  7 Append with reading: ArgumentException "Append access can be requested only in write-only mode."
  //  8 no writing and mode not Open/OpenOrCreate: ArgumentException
  //      "Combining FileMode: <mode> with FileAccess: <access> is invalid."
  //  9 parent directory missing: DirectoryNotFoundException "Could not find a part of the path '<full dir>'."
  // 10 Open, Truncate or Append on a missing file: FileNotFoundException "Could not find file '<path>'."
  // 11 the platform open fails: MakeIOException(path, code)
  // On a disk file the stream can seek; Append then starts at the end and never
  // seeks back before it. On a pipe or character device it cannot seek.
  FileStream(const std::u16string& path, FileMode mode, FileAccess access, FileShare share);

  // Takes over an already-open platform handle (a pipe end, a terminal, a file),
  // e.g. from platform::AdoptNativeHandle. `name` is used in error messages only.
  // The mode is Open and the share None; whether the stream can seek is decided
  // from the handle's file type, as for an opened path, and a disk handle starts
  // at the handle's own position. An access out of range (ArgumentOutOfRangeException
  // "access") or an invalid handle (ArgumentException "handle") is refused, and the
  // caller then keeps the handle.
  FileStream(platform::Handle handle, FileAccess access, const std::u16string& name);

  // Opens the existing file at `nativePath`, a path of the system as it names
  // its files (a source file's path from a folder listing), for reading with
  // share Read: none of the Windows path rules above applies, and the platform
  // takes the path verbatim (platform::VerbatimPath), so that on POSIX a file is
  // reached under any name the system allows ("/m/Tom | Jerry?/a\b.IFO"). The
  // checks: an empty path: ArgumentException "Name is empty."; a folder:
  // UnauthorizedAccessException "Access to the path '<path>' is denied."; a
  // missing file: FileNotFoundException "Could not find file '<path>'."; any
  // other refusal: MakeIOException(path, code). Name() is `nativePath`.
  static std::unique_ptr<FileStream> OpenNativeForReading(const std::u16string& nativePath);

  // Closes the handle; a failing close is swallowed here (the handle is gone either way).
  ~FileStream() override;

  bool CanRead() const override;
  bool CanSeek() const override;
  bool CanWrite() const override;
  std::int64_t Length() override;
  // Length() as it was when the stream was opened, without asking the system
  // again where the open already learnt it (see platform::GetOpenedFileSize).
  std::int64_t LengthAtOpen();
  std::int64_t Position() override;
  // Seek(value, Begin); a negative value: ArgumentOutOfRangeException(
  // "Attempt to set the position to a negative value").
  void SetPosition(std::int64_t value) override;
  // Releases the handle; nothing when closed. A platform refusal throws and keeps the handle.
  void Close() override;
  void Flush() override;
  // Null buffer: ArgumentNullException("buffer"); no read access: NotSupportedException
  // "Stream does not support reading"; offset or count < 0: ArgumentOutOfRangeException(name, "< 0").
  std::int32_t Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) override;
  // As Read, from byte `position` of the file instead of the stream's position,
  // which stays as it was: one platform call for a read far from the last.
  // A negative position: ArgumentOutOfRangeException("position", "< 0"); a
  // stream that cannot seek: NotSupportedException.
  std::int32_t ReadAt(std::int64_t position, std::uint8_t* buffer, std::int32_t offset, std::int32_t count);
  // Target before 0: IOException "Attempted to Seek before the beginning of the stream.";
  // before the append start: IOException "Cannot seek back over pre-existing data in append mode";
  // an origin other than 0..2: ArgumentException("Invalid SeekOrigin", "origin").
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  // Truncates or extends the file; the position moves back to `value` when it was beyond.
  // Negative: ArgumentOutOfRangeException("Length is less than 0").
  void SetLength(std::int64_t value) override;
  // Null buffer: ArgumentNullException("src"); no write access: NotSupportedException
  // "Stream does not support writing"; offset or count < 0 as Read.
  void Write(const std::uint8_t* buffer, std::int32_t offset, std::int32_t count) override;

  // Every operation but CanRead, CanSeek, CanWrite and Close throws
  // ObjectDisposedException once the stream is closed.
  bool IsClosed() const { return handle_ == platform::kInvalidHandle; }
  // Tells the system that the file will be read front to back in large reads
  // (platform::AdviseSequentialRead), so that it reads further ahead; nothing when closed.
  void AdviseSequentialRead();
  const std::u16string& Name() const { return name_; }

 private:
  struct NativeTag {};
  FileStream(NativeTag, const std::u16string& nativePath);
  void Open(const std::u16string& path, FileMode mode, FileAccess access, FileShare share);
  // Opens name_ with the stream's mode, access and share; MakeIOException on a refusal.
  void OpenHandle();
  // Opens `platformPath` so, keeping the handle; the platform's code of a refusal.
  platform::ErrorCode TryOpenHandle(const std::u16string& platformPath);
  void TakeFileType();
  void ThrowIfClosed(const char16_t* objectName) const;

  std::u16string name_;
  FileMode mode_;
  FileAccess access_;
  FileShare share_;
  bool canSeek_ = false;
  std::int64_t position_ = 0;
  std::int64_t appendStart_ = 0;
  platform::Handle handle_ = platform::kInvalidHandle;
};

}  // namespace quarn::io
