// Read access to one file of a data-disc node tree.
//
// Every byte that the layout and the IFO readers take from a DVD-Video file, and
// every file length they use, comes through DVDFileImpl. A node's data lies
// either in a file on disk (source kind 0) or behind the node's own IDataStream
// (source kind 1); IDVDInput hides the difference, with DVDFileInput and
// CDVDStreamInput as its two sources.
//
// Ownership: a DVDFileImpl owns its source but holds no reference on its node;
// the node must outlive the open state (it is part of the tree the caller keeps).
// A CDVDStreamInput holds one reference on its node for its whole life.
// Failures are results (false, -1); no exception leaves these classes except an
// allocation failure. One thread uses an object.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {
class IDataFile;
}
namespace quarn::io {
class FileStream;
}

// The node at the "/"-separated `path` below `folder` (such as u"/VIDEO_TS.IFO"),
// with one reference for the caller to give back; null when there is none, or
// when `folder` or `path` is null.
quarn::burner::IDataFile* FindDataFile(quarn::burner::IDataFile* folder, const char16_t* path);

// An abstract byte source, opened for reading.
class IDVDInput {
 public:
  virtual ~IDVDInput() = default;
  // Prepares the source for reading; false when it cannot be read.
  virtual bool Open() = 0;
  // Ends reading; the source can be opened again.
  virtual void Close() = 0;
  // Stores the source's length in bytes into *size; false when it is not known.
  virtual bool GetSize(std::int64_t* size) = 0;
  // As GetSize, right after Open: a source may answer from what its opening
  // learnt, without asking again.
  virtual bool GetOpenedSize(std::int64_t* size) { return GetSize(size); }
  // Moves to the absolute byte position `position`; false when the source refuses.
  virtual bool Seek(std::int64_t position) = 0;
  // Reads up to `count` bytes into `buffer`: the number delivered (0 at the end), -1 on failure.
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // The system's code (Win32 numbering) for the last failed read, 0 when the
  // source gave none.
  virtual std::uint32_t GetLastReadError() const { return 0; }
  // Reads up to `count` bytes from byte `position` into `buffer`, for reads of
  // a sector or two far apart: the number read (fewer only at the end), -1 when
  // the seek or a read fails. A source that reads ahead reads no more than
  // asked here. Afterwards the source stands after the bytes read.
  virtual std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count);
  // True when ReadShared may be called from several threads at once.
  virtual bool ReadsShared() const { return false; }
  // As ReadAt, for a source whose ReadsShared() is true, from any number of
  // threads at once: it leaves the position and the last read error as they
  // were (a caller that needs the error reads again with ReadAt). -1 here.
  virtual std::int32_t ReadShared(std::int64_t position, void* buffer, std::int32_t count) const;
  // The source's bytes when it holds them all in memory (GetSize of them), so
  // that a caller compares them where they lie; null for a source that reads.
  virtual const std::uint8_t* Bytes() const { return nullptr; }
};

// A file on disk, read through quarn::io::FileStream (open existing, read access,
// shared for reading). Support-layer exceptions become false / -1.
//
// The information-file readers read table entries of a few bytes each, one
// read per entry; the file stream has no buffer of its own, so this input reads
// ahead in blocks of kReadAhead bytes and serves small reads and seeks inside
// the block from memory. What a caller sees is unchanged: a read delivers the
// bytes at the current position (fewer only at the end of the file), a seek
// moves to an absolute position. Reads of a block or more go straight to the
// stream into the caller's buffer.
class DVDFileInput : public IDVDInput {
 public:
  explicit DVDFileInput(std::u16string path);
  ~DVDFileInput() override;
  DVDFileInput(const DVDFileInput&) = delete;
  DVDFileInput& operator=(const DVDFileInput&) = delete;

  bool Open() override;                       // closes first; false when the file cannot be opened
  void Close() override;                      // drops the stream, if any
  bool GetSize(std::int64_t* size) override;  // false without a stream
  // The size the open saw, not asked again; false without a stream.
  bool GetOpenedSize(std::int64_t* size) override;
  // True only when the stream then stands exactly at `position`.
  bool Seek(std::int64_t position) override;
  std::int32_t Read(void* buffer, std::int32_t count) override;  // -1 without a stream
  std::uint32_t GetLastReadError() const override { return lastReadError_; }
  // Straight from the stream into `buffer`, past the read-ahead block.
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
  // Positional reads of the file, which move nothing shared.
  bool ReadsShared() const override { return stream_ != nullptr; }
  std::int32_t ReadShared(std::int64_t position, void* buffer, std::int32_t count) const override;

  const std::u16string& path() const { return path_; }

  static constexpr std::int32_t kReadAhead = 64 * 1024;

 private:
  // Moves the stream to `position_` when it stands elsewhere.
  void SyncStream();
  // Reads from byte `position` until `count` bytes or the end, counting them
  // in `*done`; false, with the system's code (or 0) in `*error`, when a read
  // fails. Moves nothing shared: the stream reads at positions.
  bool ReadFrom(std::int64_t position, std::uint8_t* out, std::int32_t count, std::int32_t* done,
                std::uint32_t* error) const;

  std::unique_ptr<quarn::io::FileStream> stream_;
  std::u16string path_;
  // The bytes read ahead, from blockStart_: the first blockLength_ of a buffer
  // of kReadAhead bytes, made at the first read and never filled with zeros
  // first (a read fills what it serves).
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t blockLength_ = 0;
  std::int64_t blockStart_ = 0;
  std::int64_t position_ = 0;        // where the next read starts
  std::int64_t streamPosition_ = 0;  // where the stream stands
  std::uint32_t lastReadError_ = 0;
};

// The IDataStream of a node of source kind 1, called with the node's stream
// context. Holds a reference on the node from construction to destruction.
//
// Like DVDFileInput it reads ahead in blocks of kReadAhead bytes and serves
// small reads and seeks inside the block from memory: the table readers' reads
// of a few bytes each would otherwise each be a call into the stream, and a
// stream over a disc image pays for every call. When a block cannot be read
// (the stream fails somewhere inside it), the bytes asked for are read
// straight from the stream instead, so a read fails exactly where it failed
// without the block.
class CDVDStreamInput : public IDVDInput {
 public:
  explicit CDVDStreamInput(quarn::burner::IDataFile* file);  // AddRef
  ~CDVDStreamInput() override;                               // Release
  CDVDStreamInput(const CDVDStreamInput&) = delete;
  CDVDStreamInput& operator=(const CDVDStreamInput&) = delete;

  bool Open() override;   // false when the node has no stream
  void Close() override;  // nothing when the node has no stream
  // The stream's length (0 when the node has no stream); false when the stream
  // reports a negative length (it does not know it).
  bool GetSize(std::int64_t* size) override;
  bool Seek(std::int64_t position) override;  // false when the node has no stream
  // What the stream delivered, 0 to `count`; -1 when the stream fails, has no
  // stream, or claims more than `count` bytes. A short read is never reported as
  // a full one, so a truncated stream reads like a truncated file.
  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Straight from the stream into `buffer`, past the read-ahead block.
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;

  static constexpr std::int32_t kReadAhead = 64 * 1024;

 private:
  // Reads up to `count` bytes from the stream at `position_` into `out`, past the block.
  std::int32_t ReadStream(std::uint8_t* out, std::int32_t count);

  quarn::Ref<quarn::burner::IDataFile> file_;
  std::unique_ptr<std::uint8_t[]> block_;  // made at the first small read
  std::size_t blockLength_ = 0;
  std::int32_t blockAsked_ = 0;  // what the block's read asked for
  std::int64_t blockStart_ = 0;
  std::int64_t position_ = 0;        // where the next read starts
  std::int64_t streamPosition_ = 0;  // where the stream stands; -1 when not known
};

// Bytes held in memory, read as a file reads: a seek may go past the end,
// where reads deliver nothing.
class MemoryInput : public IDVDInput {
 public:
  // Reads `bytes`, which it keeps.
  explicit MemoryInput(std::vector<std::uint8_t> bytes)
      : owned_(std::move(bytes)), bytes_(owned_.data()), size_(static_cast<std::int64_t>(owned_.size())) {}
  // Reads the `size` bytes at `bytes`, held elsewhere for as long as it lives
  // (the bytes recorded on a node), without a copy of its own.
  MemoryInput(const std::uint8_t* bytes, std::int64_t size) : bytes_(bytes), size_(size) {}

  bool Open() override;   // from the first byte; always true
  void Close() override;  // nothing to give back
  bool GetSize(std::int64_t* size) override;
  bool Seek(std::int64_t position) override;  // false only for a negative position
  std::int32_t Read(void* buffer, std::int32_t count) override;
  bool ReadsShared() const override { return true; }
  std::int32_t ReadShared(std::int64_t position, void* buffer, std::int32_t count) const override;
  const std::uint8_t* Bytes() const override { return bytes_; }

 private:
  std::vector<std::uint8_t> owned_;
  const std::uint8_t* bytes_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// One file of a node tree, opened for reading. Closed after construction and
// after any failed opening.
class DVDFileImpl {
 public:
  DVDFileImpl() = default;
  virtual ~DVDFileImpl();  // as Close
  DVDFileImpl(const DVDFileImpl&) = delete;
  DVDFileImpl& operator=(const DVDFileImpl&) = delete;

  // Opens the node at the "/"-separated `path` below `folder` (such as u"/VIDEO_TS.IFO").
  // False when there is no such node (the object is then unchanged) or it cannot be opened.
  bool Open(quarn::burner::IDataFile* folder, const char16_t* path);
  // Closes whatever is open, then opens `file`'s data: from disk for source kind 0,
  // from its stream for kind 1. False (and closed) for any other kind, or when the
  // source cannot be opened or sized.
  bool OpenDataFile(quarn::burner::IDataFile* file);
  // As OpenDataFile, for a file whose bytes the disc is laid out from (an
  // information file), so that everything reads the same bytes of it: a node
  // with bytes recorded (RecordSourceBytes in IDataFile.h) is read from them;
  // otherwise a file on disk of at most `largest` bytes is read whole once,
  // its bytes recorded on the node and every read served from them, and the
  // image writer later copies the file only while it still holds them. A
  // larger file, a stream, or a file whose whole reading fails (the parse then
  // meets the failure where it lies) is opened as OpenDataFile opens it.
  bool OpenDataFileWhole(quarn::burner::IDataFile* file, std::int64_t largest);
  // Harmless on a closed object.
  void Close();

  std::int32_t Read(void* buffer, std::int32_t count);  // the source's Read; 0 when closed
  bool Seek(std::int64_t position);                     // the source's Seek; false when closed
  std::int64_t GetSize() const;                         // bytes, read once at opening; -1 when closed
  std::uint32_t GetLastReadError() const;               // the source's; 0 when closed
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count);  // the source's; -1 when closed
  std::int32_t GetSizeInSectors() const;                           // GetSize() / 2048 rounded down; -1 when closed
  bool ReadsShared() const { return input_ && input_->ReadsShared(); }  // the source's; false when closed
  std::int32_t ReadShared(std::int64_t position, void* buffer, std::int32_t count) const;  // the source's; -1 when closed
  quarn::burner::IDataFile* GetDataFile() const { return file_; }  // not a new reference; null when closed
  // All GetSize() bytes of the file when they are held in memory (a file read
  // whole, see OpenDataFileWhole), valid while it stays open; null otherwise.
  const std::uint8_t* GetBytes() const { return input_ ? input_->Bytes() : nullptr; }

 private:
  std::unique_ptr<IDVDInput> input_;
  quarn::burner::IDataFile* file_ = nullptr;
  std::int64_t size_ = 0;
};

// One sector's read for ReadSectors: `count` bytes at byte `position` of `file`.
struct SectorRead {
  DVDFileImpl* file = nullptr;
  std::int64_t position = 0;
  std::int32_t count = 0;
};

// Reads batches of sectors far apart. Such reads cost the system's copy out
// of the page cache each, not the disk's time, so a large batch whose files
// all read shared is spread over a few threads, started at the first such
// batch and kept until the reader goes; any other batch, and every batch when
// no thread can be started, is read by the caller's thread one read at a time.
class SectorReader {
 public:
  SectorReader();
  ~SectorReader();  // stops and joins its threads
  SectorReader(const SectorReader&) = delete;
  SectorReader& operator=(const SectorReader&) = delete;

  // Reads reads[i] (at most kSectorSize bytes each) into `buffer` +
  // i * kSectorSize for each of the `count` reads, storing what it delivered,
  // or -1, in got[i]; returns when all are done. A failed read is not retried
  // and leaves no error behind: the caller reads it again to learn why.
  void Read(const SectorRead* reads, std::size_t count, std::uint8_t* buffer, std::int32_t* got);

 private:
  struct Shared;
  void Work();  // one thread's loop: waits for a batch, takes its reads, until stopped

  std::unique_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
  bool started_ = false;
};
