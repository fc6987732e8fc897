// Status records and directory objects of the support layer.
//
// FileStat is the status of one path as the platform's attribute query reports
// it. FileSystemInfo holds one such status for a path, read at most once unless
// a caller forces a new reading; DirectoryInfo is the directory form of it and
// reads the status when it is built. Every later query works on that snapshot:
// neither Create nor Delete renews it, so an object built before its directory
// existed keeps answering Exists() with false.
//
// Directory objects are owned through boost::shared_ptr<DirectoryInfo>; a
// FileSystemInfo is never deleted through its own type (its destructor is not
// public). Paths never change after construction.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include "io/DateTime.h"

namespace quarn::io {

// The status of one path. A new record has an empty name and every number 0.
struct FileStat {
  std::u16string name;               // the path that was queried
  std::uint32_t attributes = 0;      // platform attribute flags; 0x10 is a directory; 0 when never read
  std::uint64_t length = 0;          // bytes
  std::uint64_t creationTime = 0;    // file time: 100 ns units since 1601-01-01 00:00 UTC
  std::uint64_t lastAccessTime = 0;  // file time
  std::uint64_t lastWriteTime = 0;   // file time
};

// Fills `stat` from the platform's attribute data of `path` (which is not
// followed when it is a symbolic link). On failure throws
// MakeIOException(path, code) and leaves `stat` as it was.
void GetFileStat(const std::u16string& path, FileStat& stat);

class FileSystemInfo {
 public:
  FileSystemInfo(const FileSystemInfo&) = default;
  FileSystemInfo& operator=(const FileSystemInfo&) = default;

  virtual bool Exists() = 0;
  virtual std::u16string Name() const = 0;
  virtual std::u16string FullName() const { return fullPath_; }
  virtual void Delete() = 0;

  // Reads the status of the full path unless it was read already and `force` is
  // false. A failed reading is swallowed and keeps what the record held (zeros
  // for a record never read); the object counts as read afterwards either way.
  void Refresh(bool force);

  // Each of these reads the status first when it was never read.
  std::uint32_t Attributes();
  DateTime CreationTime();  // local time
  DateTime CreationTimeUtc();
  DateTime LastAccessTime();  // local time
  DateTime LastAccessTimeUtc();
  DateTime LastWriteTime();  // local time
  DateTime LastWriteTimeUtc();
  // The extension of Name(), with its dot: ".b" for a directory "C:\a.b".
  std::u16string Extension() const;

 protected:
  FileSystemInfo() = default;
  ~FileSystemInfo() = default;

  // Called after every status reading; the status classes here need no hook.
  virtual void OnRefreshed() {}

  bool valid_ = false;
  FileStat stat_;
  std::u16string fullPath_;   // from GetFullPath
  std::u16string givenPath_;  // as the caller passed it
};

class DirectoryInfo final : public FileSystemInfo {
 public:
  // Throws ArgumentException "Empty path." / "Invalid characters in path."
  // (parameter "path"), or what GetFullPath refuses; then reads the status.
  explicit DirectoryInfo(const std::u16string& path);
  ~DirectoryInfo() = default;
  DirectoryInfo(const DirectoryInfo&) = default;
  DirectoryInfo& operator=(const DirectoryInfo&) = default;

  // True when the snapshot's attributes mark a directory.
  bool Exists() override;
  // The last component of the full path ("C:\" for the root "C:\").
  std::u16string Name() const override { return name_; }
  // Directory::Delete(FullName(), false).
  void Delete() override { Delete(false); }

  // Directory::Delete(FullName(), recursive).
  void Delete(bool recursive);
  // Directory::CreateDirectory(FullName()); the snapshot stays as it was.
  void Create();
  // A new object for the parent directory; empty for a root ("C:\", "\").
  boost::shared_ptr<DirectoryInfo> Parent() const;
  // Full path of the parent directory; empty for a root.
  const std::u16string& ParentPath() const { return parentPath_; }

 private:
  std::u16string parentPath_;
  std::u16string name_;
};

}  // namespace quarn::io
