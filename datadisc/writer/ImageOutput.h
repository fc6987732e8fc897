// The image file while it is written, and the copy of the sources into it.
//
// The image goes to an OutputFile (OutputFile.h): checked destination, a
// temporary that is put in place only by Commit, flushed to the disk; until
// then an existing destination is left as it was, and the temporary is removed
// when the output goes away uncommitted. Writes go through one buffer of 1 MiB
// (512 KiB for a sink); file data on disk is copied by the platform's bulk
// copy, stream data, small files and information files (which are compared
// with what the layout read) through the buffer. The room for the whole image is set aside
// when the file is made, and its write-back is started as it grows, so that
// the flush has little left to wait for. Every failure throws ImageFailure
// with the platform's code where the system reported it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datadisc/writer/ImageFailure.h"
#include "datadisc/writer/ImagePlan.h"
#include "datadisc/writer/OutputFile.h"
#include "platform/Platform.h"
#include "quarn/burner/IDataDisc.h"

namespace quarn::datadisc {

// An open platform handle, closed when it goes away.
class HandleOwner {
 public:
  HandleOwner() = default;
  ~HandleOwner() { static_cast<void>(Close()); }
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  platform::Handle* out() { return &handle_; }
  platform::Handle get() const { return handle_; }
  // Closes the handle (once); the platform's code for the close.
  [[nodiscard]] platform::ErrorCode Close();

 private:
  platform::Handle handle_ = platform::kInvalidHandle;
};

// The folder of the last file opened below a loaded folder, held open: the
// image takes a folder's files one after the other, so each of them is opened
// from its folder, and the walk down to it (one open for each name, following
// no link) is made once for the folder rather than once for every file.
class SourceFolder {
 public:
  SourceFolder() = default;
  ~SourceFolder() { Close(); }
  SourceFolder(const SourceFolder&) = delete;
  SourceFolder& operator=(const SourceFolder&) = delete;

  // Opens the file `name` of the folder `folder` below `top`, following no
  // link below `top`, as platform::OpenFileBelow(top, folder + name) would.
  platform::ErrorCode OpenFile(const std::u16string& top, const std::u16string& folder, const std::u16string& name,
                               platform::Handle* handle);
  void Close();

 private:
  std::u16string top_;
  std::u16string folder_;
  platform::FolderHandle handle_ = platform::kNoFolder;
};

class ImageOutput {
 public:
  // `total` is the planned size of the image: Commit refuses any other.
  ImageOutput(const std::string& destination, burner::ImageProgressCallback progress, void* progressContext,
              std::uint64_t total);
  ~ImageOutput() = default;
  ImageOutput(const ImageOutput&) = delete;
  ImageOutput& operator=(const ImageOutput&) = delete;

  // Sends the image to `sink` instead of a file (before Open): the destination
  // then only names it in messages.
  void SendTo(burner::ImageSink sink, void* sinkContext);
  // Checks the destination, creates the temporary file (not for a sink) and reports progress 0.
  void Open();
  void Write(const std::uint8_t* data, std::size_t count);
  void WriteZeros(std::uint64_t count);
  // Room for `count` bytes at the end of the buffer, which the caller fills;
  // Unreserve gives back what it did not fill.
  std::uint8_t* Reserve(std::size_t count);
  void Unreserve(std::size_t count);
  // The bytes Reserve can hand out without a flush (flushing a full buffer first).
  std::size_t Room();
  // Appends up to `count` bytes of `source` from its current position; the number appended.
  std::uint64_t CopyFrom(platform::Handle source, std::uint64_t count, const std::string& sourceName);
  // Flushes, checks the size and puts the file at the destination (OutputFile::Commit);
  // for a sink, flushes and checks the size.
  void Commit();
  // The folder the files of the image are opened from.
  SourceFolder& sourceFolder() { return sourceFolder_; }

 private:
  void Flush();
  // Starts the write-back of what was written since the last start, once that is kWriteBackStretch or more.
  void StartWriteBack();
  void Report();
  std::uint64_t ReadInto(platform::Handle source, std::uint64_t count, const std::string& sourceName);

  std::string destination_;
  burner::ImageProgressCallback progress_;
  void* progressContext_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::uint64_t writeBackFrom_ = 0;  // the image's bytes before it are on their way to the disk
  burner::ImageSink sink_ = nullptr;
  void* sinkContext_ = nullptr;
  OutputFile file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t chunk_;  // the largest write: kWriteChunk to a file, kStreamChunk to a sink
  SourceFolder sourceFolder_;
};

// What the copy of one file on disk is held to: the file the folder load saw
// (`loaded`), or else the file CheckSources found.
struct PlannedSource {
  const SourceState* state = nullptr;
  bool loaded = false;
};

// Checks, before anything is written, that every file on disk is still there
// with the size its node gives and, where a folder load found it, that it is
// still the file the load saw (identity and modification time). The files
// found for the runs whose node records no load, in run order (a tree of many
// files from a folder load needs none, and holds nothing more per file here).
std::vector<SourceState> CheckSources(const std::vector<DataRun>& runs);
// The state the copy of the file run `run` is held to: its node's loaded
// state, or else the next of `found`; `*next` counts those taken, for the
// runs in order.
PlannedSource PlannedFor(const DataRun& run, const std::vector<SourceState>& found, std::size_t* next);
// Copies the bytes of the file run `run` (not a zero run) into `out`, then its
// sector's zero tail. A file on disk is opened as its load reached it (no link
// followed where the load followed none) and must be the `planned` file, of
// its node's size and planned modification time, before and after the copy;
// a file with expected bytes must hold exactly those, which are compared
// before they are written. Fails when the source is shorter or longer than its
// node says, or is not the planned file.
void CopySource(const DataRun& run, const PlannedSource& planned, ImageOutput* out);

}  // namespace quarn::datadisc
