// A file that a caller names, written whole or not at all: the one way this
// library puts a file at a destination (the disc image, and any file the
// public WriteWholeFile writes).
//
// Before anything is written the destination is checked: a folder, a symbolic
// link, a device, a FIFO or a socket there is refused (naming what it is), so
// that the rename at the end can only ever replace a regular file; so is, on
// Windows, a name the system would not keep as written (a device's name such as
// NUL, a final dot or space), so that the file written is the one named. The bytes go
// to a temporary in the destination's folder: where the system has unnamed files
// (Linux's O_TMPFILE) one that has no name until it is complete, so that a
// process killed while it writes leaves nothing; elsewhere a name no other run
// can predict (".NAME.<16 hex digits>.part"), so that a leftover is never in
// the way of the next run (IsTemporaryName, datadisc/tree/FolderTree.h, knows
// both forms). Commit flushes the data to the disk, gives the file the
// permission bits of the file it replaces, puts it at the destination in one
// step and flushes the folder, so that after a crash the destination holds the
// old file or the new one, complete. An unnamed file replaces an existing
// destination by a rename too, under a ".part" name for that moment, since a
// link never replaces. An uncommitted file is removed when it goes away.
//
// What a killed writer may leave is therefore always a ".NAME.<16 hex
// digits>.part" beside NAME, and Open removes those of its destination that no
// live writer holds (platform::HoldFile, which every temporary is from its
// creation to its rename; platform::DeleteAbandonedFile): a kill at any moment
// leaves at most one leftover, until the next write of the same file. Every
// failure throws ImageFailure.
#pragma once

#include <string>

#include "datadisc/writer/ImageFailure.h"
#include "platform/Platform.h"

namespace quarn::datadisc {

class OutputFile {
 public:
  // `destination` is the UTF-8 path to write.
  explicit OutputFile(std::string destination);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the destination and creates the temporary.
  void Open();
  // The temporary's handle, open for writing, after Open.
  platform::Handle handle() const { return handle_; }
  // The name that messages about a write give: the temporary's, or the
  // destination's while the temporary has no name.
  const std::string& shownName() const { return shownName_; }
  // Flushes, and puts the file at the destination (see above).
  void Commit();

 private:
  void CheckDestination(bool atCommit);
  void RemoveAbandonedTemporaries();
  void Hold(const std::u16string& path);
  void CloseHandle(const std::string& shown);

  std::string destination_;
  std::u16string destinationPath_;
  std::u16string folder_;  // the destination's folder, "." for a bare name
  std::string folderPrefix_;
  std::u16string temporary_;  // empty while the file has no name
  std::string shownName_;
  platform::Handle handle_ = platform::kInvalidHandle;
  platform::Handle hold_ = platform::kInvalidHandle;  // keeps the temporary marked as in use (HoldFile)
  bool unnamed_ = false;
  bool replacing_ = false;
  std::uint32_t permissions_ = 0;
  bool committed_ = false;
};

// A test's hook: called, when set, once the complete file has its temporary
// name and just before it is renamed over the destination, the moment a kill
// leaves a leftover where the system has unnamed files. Null in every program.
extern void (*commitRenameHookForTesting)();

// `utf8`, a path of the system (as a caller or a folder listing gives it), as
// a platform path that reaches it under any name the system allows
// (platform::VerbatimPath); refuses (kImageErrorInvalidName) one that is not
// UTF-8. `role` names the path in the message ("source", "destination").
std::u16string PlatformPath(const std::string& utf8, const std::string& role);

}  // namespace quarn::datadisc
