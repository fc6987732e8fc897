// The bytes of a data-disc node of source kind 1, supplied by the caller.
//
// A node keeps one reference on its stream (IDataFile::SetStream), and so does
// every copy of the node, so a stream lives as long as the last node that
// reads from it; the implementer decides in Release what happens at 0. Every
// call carries the context value that was set with the stream on the node, so
// one stream object can serve several nodes. Readers open, seek and read, then
// close; a stream is used by one reader at a time.
#pragma once

#include <cstdint>

#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {

class IDataStream : public quarn::ReferenceCounted {
 public:
  // Prepares reading from position 0; false when the bytes cannot be read.
  virtual bool Open(void* context) = 0;
  // Reads up to `count` bytes into `buffer`: the number read (0 at the end), -1 on failure.
  virtual std::int32_t Read(void* buffer, std::int32_t count, void* context) = 0;
  // Ends reading; the stream can be opened again.
  virtual void Close(void* context) = 0;
  // The length in bytes; -1 when it is not known.
  virtual std::int64_t GetSize(void* context) = 0;
  // Moves to the absolute byte position `position`; false when refused (negative,
  // past the end, or not seekable).
  virtual bool Seek(std::int64_t position, void* context) = 0;
};

}  // namespace quarn::burner
