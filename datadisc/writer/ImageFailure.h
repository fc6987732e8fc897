// The one failure type of the image writer, and every sentence it reports.
//
// Inside the writer a failure travels as a thrown ImageFailure; the entry points
// of ImageWriter.h catch it and hand its code and message to the caller. The
// codes are those of include/quarn/burner/IDataDisc.h, or the platform's own
// code where the system reported the failure (112 a full disk, 5 a denied
// access, ...). The message names the file and the reason in UTF-8; all the
// texts are built here so that the sentences of the library read alike.
#pragma once

#include <cstdint>
#include <string>

#include "datadisc/tree/Text.h"
#include "platform/Platform.h"

namespace quarn::datadisc {

struct ImageFailure {
  std::uint32_t code = 0;
  std::string message;
};

namespace failure {

// 1234567 => "1,234,567".
std::string Thousands(std::uint64_t value);

// The calls of the data-disc object.
ImageFailure NoPlaceForSize();
ImageFailure NoTree();
ImageFailure NoMode();
ImageFailure NoDestinationGiven();
ImageFailure DestinationIsSource(const std::string& destination, const std::string& path);
ImageFailure DestinationIsFolder(const std::string& destination);
// `what` says what is there instead of a regular file ("a FIFO").
ImageFailure DestinationNotFile(const std::string& destination, const char* what);
// Names that Windows does not keep as written, whatever is there ("NUL", "out.iso.").
ImageFailure DestinationIsDeviceName(const std::string& destination);
ImageFailure DestinationEndingDropped(const std::string& destination);

// The options and the tree as a whole.
// A timestamp (seconds since 1970) that the image's records cannot hold.
ImageFailure TimestampNotRecordable(std::int64_t timestamp);
ImageFailure UnsupportedMode(std::int32_t mode);
ImageFailure NoDestination();
ImageFailure RootNotFolder();
ImageFailure LabelNotUtf8(const std::string& label);
ImageFailure IdentifierNotUtf8(const std::string& identifier);
ImageFailure VolumeSetOutOfRange(unsigned setSize, unsigned sequenceNumber);
ImageFailure PathNotUtf8(const std::string& role, const std::string& path);
ImageFailure TooManyFolders();
ImageFailure ImageTooLarge();
ImageFailure TreeTooDeep(const std::string& path);
// A requested start of VIDEO_TS (IDataDisc::SetVideoTsShift) outside 0 to 15.
ImageFailure VideoTsShiftOutOfRange(std::int64_t sectors);
// A requested start of VIDEO_TS `sectors` later that puts VIDEO_TS.IFO and
// VIDEO_TS.BUP into one 16-sector block; `largest` is the largest shift that does not.
ImageFailure VideoTsShiftJoinsBackup(std::uint32_t sectors, std::uint32_t largest);

// A name or a node of the tree (`path` is the tree path, "/VIDEO_TS/VTS_01_1.VOB").
ImageFailure NameNotUtf8(const std::string& path);
ImageFailure NameNotRecordable(const std::string& path);
ImageFailure DuplicateName(const std::string& folderPath, const std::string& name);
ImageFailure NameTooLongForUdf(const std::string& path);
ImageFailure FileTooLargeForIso(const std::string& path, std::uint64_t size);
ImageFailure FileTooLargeForExtent(const std::string& path, std::uint64_t size, std::uint64_t limit);
ImageFailure FileEntryOverflow(const std::string& path);
ImageFailure SizeUnreadable(const std::string& path);
ImageFailure NoSourcePath(const std::string& path);
ImageFailure NoStream(const std::string& path);
ImageFailure UnwritableKind(const std::string& path, std::int32_t kind);

// The sources. `source` is the file's path on disk.
ImageFailure SourceMissing(const std::string& source, const std::string& path);
ImageFailure SourceSizeDiffers(const std::string& source, const std::string& path, std::uint64_t actual,
                               std::uint64_t expected);
// `source` is Quote(path on disk) or "the stream"; `how` says what happened ("grew").
ImageFailure SourceChanged(const std::string& path, const std::string& source, const char* how);
// The file at `source` is not the one the image was planned with, found before
// anything was written (`sinceLoad`: it changed after the folder was loaded)
// or when it was about to be copied or had been (while the image was written).
ImageFailure SourceReplaced(const std::string& source, const std::string& path, bool sinceLoad);
// The file's modification time is not the planned one (`sinceLoad` as above).
ImageFailure SourceModified(const std::string& source, const std::string& path, bool sinceLoad);
// The way to the file passes through a symbolic link where the folder's load met none.
ImageFailure SourceBehindLink(const std::string& source, const std::string& path);
// The file's bytes are not those the disc was laid out from; `offset` is the first that differs.
ImageFailure SourceBytesDiffer(const std::string& source, const std::string& path, std::uint64_t offset);
ImageFailure StreamOpenFailed(const std::string& path);
ImageFailure StreamReadFailed(const std::string& path);

// The image file.
ImageFailure WriteStopped(const std::string& file);
ImageFailure ImageSizeDiffers(const std::string& file, std::uint64_t written, std::uint64_t planned);
ImageFailure Cancelled(const std::string& destination);
// The sink of WriteImageTo took no more after `written` of `planned` bytes.
ImageFailure SinkRefused(const std::string& destination, std::uint64_t written, std::uint64_t planned);
ImageFailure Unexpected(const char* what);

// "<what>: <the system's text for code>" (SystemFailureText), with the platform's code as the code.
ImageFailure Platform(platform::ErrorCode code, const std::string& what);
std::string CannotCreate(const std::string& file);
std::string CannotWrite(const std::string& file);
std::string CannotRead(const std::string& source);
std::string CannotCopy(const std::string& source, const std::string& file);
std::string CannotOpen(const std::string& source, const std::string& path);
std::string CannotRename(const std::string& from, const std::string& to);

}  // namespace failure

}  // namespace quarn::datadisc
