// The support layer's abstract byte stream.
//
// A stream is used by one thread at a time. Operations that fail throw the
// exceptions of io/Exception.h. Read and Write cannot see the buffer's size: the
// caller provides at least offset + count bytes.
#pragma once

#include <cstdint>

namespace quarn::io {

enum class SeekOrigin : std::int32_t { Begin = 0, Current = 1, End = 2 };

class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // Runs Stream's own Close (which does nothing); a derived stream closes itself first.
  virtual ~Stream() { Stream::Close(); }

  virtual bool CanRead() const = 0;
  virtual bool CanSeek() const = 0;
  virtual bool CanWrite() const = 0;
  // Size in bytes.
  virtual std::int64_t Length() = 0;
  virtual std::int64_t Position() = 0;
  virtual void SetPosition(std::int64_t value) = 0;
  // Releases what the stream holds; harmless when already closed.
  virtual void Close() {}
  virtual void Flush() = 0;
  // Up to `count` bytes into buffer[offset..]; the number read, 0 at the end.
  virtual std::int32_t Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) = 0;
  // The new position.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual void SetLength(std::int64_t value) = 0;
  // Writes `count` bytes from buffer[offset..].
  virtual void Write(const std::uint8_t* buffer, std::int32_t offset, std::int32_t count) = 0;
};

}  // namespace quarn::io
