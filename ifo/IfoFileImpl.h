// The common frame of the two DVD-Video information-file readers.
//
// A reader opens one file of a data-disc node tree (through DVDFileImpl), parses
// its tables and keeps them in a parsed record (in the derived class). A table
// reader's failure is recorded as one of two flags, never thrown to the caller:
//   closed        construction, Close, an OpenDataFile whose file did not open:
//                 IsOpen false, IsValid true, no record;
//   open, parsed  Open/OpenDataFile returned true and every table was accepted;
//   open, failed  Open/OpenDataFile returned true and a table was refused: IsValid
//                 false, exactly one of HasSizeError / HasValueError, no record; the
//                 file stays open, so GetSizeInSectors and GetDataFile still answer.
// Only the first failure of a parse counts; Parse never clears a flag (Close does).
// Only an allocation failure passes through Parse, OpenDataFile and Open.
//
// Work is bounded by the file's length whatever its fields say (see IfoReader):
// past the read budget a parse stops with a size error.
//
// The reader holds no reference on its node; the node must outlive the open
// state (it is part of the tree the caller keeps). One thread uses a reader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ifo/IfoException.h"

class DVDFileImpl;
class IfoReader;
namespace quarn::burner {
class IDataFile;
}

// What the last parse cost, against its budget (IfoReader).
struct IfoParseCost {
  std::int64_t budget = 0;
  std::int64_t spent = 0;
  std::int64_t readCalls = 0;
  std::int64_t bytesRead = 0;
  std::int64_t seeks = 0;
};

class IfoFileImpl {
 public:
  IfoFileImpl();
  IfoFileImpl(const IfoFileImpl&) = delete;
  IfoFileImpl& operator=(const IfoFileImpl&) = delete;

  // Reads and checks the tables of the open file; returns IsValid(). On a closed
  // reader it does nothing and returns false.
  virtual bool Parse() = 0;
  virtual ~IfoFileImpl();  // as Close
  // Opens the node at `path` (such as u"/VIDEO_TS.IFO") below `folder` and parses it.
  // False, reader unchanged, when there is no such node; otherwise as OpenDataFile.
  virtual bool Open(quarn::burner::IDataFile* folder, const char16_t* path);
  // Opens `file` and parses it. False (and closed) only when the file cannot be
  // opened: bad tables still give true, and IsValid tells. Callers open closed
  // readers; an open one is closed first. A file on disk of up to
  // IfoReader::kLargestLength bytes is read whole once and its bytes recorded
  // on the node (DVDFileImpl::OpenDataFileWhole): the parse, every later read
  // and the image writer see the same bytes.
  virtual bool OpenDataFile(quarn::burner::IDataFile* file);
  // Drops the record, clears every flag, closes the file. Harmless when closed.
  virtual void Close();
  virtual bool IsValid() const;        // neither error flag is set
  virtual bool IsOpen() const;         // a file is held
  virtual bool HasSizeError() const;   // last parse stopped on a seek, a short read or the budget
  virtual bool HasValueError() const;  // last parse stopped on a refused field
  // Why the last parse stopped on a size error (meaningful only with HasSizeError),
  // and for a failed read the system's code for it (0 when the source gave none).
  InvalidDVDIfoSizeException::Cause GetSizeErrorCause() const { return sizeCause_; }
  std::uint32_t GetReadErrorCode() const { return readErrorCode_; }
  virtual std::int32_t GetSizeInSectors() const;          // whole 2048-byte sectors; -1 when closed
  virtual std::int64_t GetSize() const;                   // bytes; -1 when closed
  virtual quarn::burner::IDataFile* GetDataFile() const;  // not a new reference; null when closed
  // All GetSize() bytes of the open file when the opening read it whole
  // (DVDFileImpl::GetBytes), valid while it stays open; null otherwise.
  const std::uint8_t* GetBytes() const;

  // Reads up to `count` bytes from byte `position` of the open file into
  // `buffer`, beside the parse (its flags, record and cost stay): the number
  // read, fewer only at the end of the file; -1 on a closed reader, a refused
  // position or a failed read.
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count);

  // The cost of the last parse of this opening.
  const IfoParseCost& GetParseCost() const { return parseCost_; }

  // Runs `readTables` on the open file beside the parse, with a read budget of
  // its own: true when every table was read, false on a closed reader or a
  // refused table. The parse's flags, record and cost stay as they are.
  bool ReadAside(const std::function<void(IfoReader&)>& readTables);

 protected:
  // Runs `readTables` on the open file and turns a table reader's exception into
  // its flag. True when every table was read and accepted.
  bool ReadTables(const std::function<void(IfoReader&)>& readTables);

 private:
  bool sizeError_ = false;
  InvalidDVDIfoSizeException::Cause sizeCause_ = InvalidDVDIfoSizeException::Cause::Short;
  std::uint32_t readErrorCode_ = 0;
  bool valueError_ = false;
  std::unique_ptr<DVDFileImpl> file_;
  IfoParseCost parseCost_;
};
