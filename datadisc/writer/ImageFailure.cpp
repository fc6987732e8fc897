#include "datadisc/writer/ImageFailure.h"

#include "datadisc/tree/SystemError.h"
#include "datadisc/tree/Text.h"
#include "quarn/burner/IDataDisc.h"

namespace quarn::datadisc::failure {

std::string Thousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

ImageFailure NoPlaceForSize() { return {burner::kImageErrorInvalidParameter, "No place for the image size was given"}; }

ImageFailure NoTree() { return {burner::kImageErrorInvalidParameter, "There is no tree to write"}; }

ImageFailure NoMode() { return {burner::kImageErrorInvalidParameter, "No image mode was selected (SetMode)"}; }

ImageFailure NoDestinationGiven() {
  return {burner::kImageErrorInvalidParameter, "No destination for the image was given"};
}

ImageFailure DestinationIsSource(const std::string& destination, const std::string& path) {
  return {burner::kImageErrorInvalidParameter, "The destination " + Quote(destination) + " holds the bytes of " +
                                                   Quote(path) + "; writing the image there would destroy them"};
}

ImageFailure DestinationIsFolder(const std::string& destination) {
  return {burner::kImageErrorInvalidParameter, "The destination " + Quote(destination) + " is a folder"};
}

ImageFailure DestinationNotFile(const std::string& destination, const char* what) {
  return {burner::kImageErrorInvalidParameter, "The destination " + Quote(destination) + " is " + what +
                                                   ", not a regular file; only a regular file is replaced"};
}

ImageFailure DestinationIsDeviceName(const std::string& destination) {
  return {burner::kImageErrorInvalidParameter,
          "The destination " + Quote(destination) + " is a name Windows reserves for a device"};
}

ImageFailure DestinationEndingDropped(const std::string& destination) {
  return {burner::kImageErrorInvalidParameter, "The destination " + Quote(destination) +
                                                   " ends in a dot or a space, which Windows drops from a file's name"};
}

ImageFailure UnsupportedMode(std::int32_t mode) {
  return {burner::kImageErrorInvalidParameter, "Image mode " + std::to_string(mode) + " is not supported"};
}

ImageFailure NoDestination() { return {burner::kImageErrorInvalidParameter, "No destination for the image"}; }

ImageFailure RootNotFolder() { return {burner::kImageErrorInvalidParameter, "The root of the tree is not a folder"}; }

ImageFailure TimestampNotRecordable(std::int64_t timestamp) {
  return {burner::kImageErrorInvalidParameter,
          "The time " + std::to_string(timestamp) +
              " (seconds since 1970) cannot be recorded: ISO 9660 directory records hold times from 1900 to "
              "2155-12-31 23:59:59 UTC"};
}

ImageFailure LabelNotUtf8(const std::string& label) {
  return {burner::kImageErrorInvalidName, "The volume label " + Quote(label) + " is not valid UTF-8"};
}

ImageFailure IdentifierNotUtf8(const std::string& identifier) {
  return {burner::kImageErrorInvalidName, "The volume identifier " + Quote(identifier) + " is not valid UTF-8"};
}

ImageFailure VolumeSetOutOfRange(unsigned setSize, unsigned sequenceNumber) {
  return {burner::kImageErrorInvalidParameter, "The volume sequence number " + std::to_string(sequenceNumber) +
                                                   " is not one of a volume set of " + std::to_string(setSize) +
                                                   " discs"};
}

ImageFailure PathNotUtf8(const std::string& role, const std::string& path) {
  return {burner::kImageErrorInvalidName, "The " + role + " path " + Quote(path) + " is not valid UTF-8"};
}

ImageFailure TooManyFolders() {
  return {burner::kImageErrorInvalidParameter, "The tree has more than 65,535 folders; ISO 9660 cannot number them"};
}

ImageFailure ImageTooLarge() {
  return {burner::kImageErrorFileTooLarge, "The image would be larger than 2^32 sectors"};
}

ImageFailure TreeTooDeep(const std::string& path) {
  return {burner::kImageErrorInvalidParameter, "The tree is nested too deeply at " + Quote(path)};
}

ImageFailure VideoTsShiftOutOfRange(std::int64_t sectors) {
  return {burner::kImageErrorInvalidParameter,
          "VIDEO_TS cannot start " + std::to_string(sectors) + " sectors later: 0 to 15 sectors move it"};
}

ImageFailure VideoTsShiftJoinsBackup(std::uint32_t sectors, std::uint32_t largest) {
  return {burner::kImageErrorInvalidParameter,
          "VIDEO_TS cannot start " + std::to_string(sectors) +
              " sectors later: VIDEO_TS.IFO and VIDEO_TS.BUP would share a 16-sector block (at most " +
              std::to_string(largest) + " sectors keep them apart)"};
}

ImageFailure NameNotUtf8(const std::string& path) {
  return {burner::kImageErrorInvalidName, "The name " + Quote(path) + " is not valid UTF-8"};
}

ImageFailure NameNotRecordable(const std::string& path) {
  return {burner::kImageErrorInvalidName,
          "The name " + Quote(path) + " cannot be recorded (empty, \".\", \"..\", or holding '/')"};
}

ImageFailure DuplicateName(const std::string& folderPath, const std::string& name) {
  return {burner::kImageErrorInvalidName, "Two entries of " + Quote(folderPath) + " are named " + Quote(name)};
}

ImageFailure NameTooLongForUdf(const std::string& path) {
  return {burner::kImageErrorInvalidName, "The name " + Quote(path) + " is longer than UDF allows (255 bytes)"};
}

ImageFailure FileTooLargeForIso(const std::string& path, std::uint64_t size) {
  return {burner::kImageErrorFileTooLarge, "The file " + Quote(path) + " is " + Thousands(size) +
                                               " bytes; files of 4 GiB and more are not supported (ISO 9660 "
                                               "records at most 4,294,967,295 bytes in one extent)"};
}

ImageFailure FileTooLargeForExtent(const std::string& path, std::uint64_t size, std::uint64_t limit) {
  return {burner::kImageErrorFileTooLarge, "The file " + Quote(path) + " is " + Thousands(size) +
                                               " bytes; a file of VIDEO_TS must fit in one UDF extent (" +
                                               Thousands(limit) + " bytes)"};
}

ImageFailure FileEntryOverflow(const std::string& path) {
  return {burner::kImageErrorFileTooLarge,
          "The file " + Quote(path) + " needs more UDF extents than one file entry can hold"};
}

ImageFailure SizeUnreadable(const std::string& path) {
  return {burner::kImageErrorReadFault, "The size of " + Quote(path) + " cannot be read from its source"};
}

ImageFailure NoSourcePath(const std::string& path) {
  return {burner::kImageErrorFileNotFound, "The file node " + Quote(path) + " has no source path"};
}

ImageFailure NoStream(const std::string& path) {
  return {burner::kImageErrorReadFault, "The stream node " + Quote(path) + " has no stream"};
}

ImageFailure UnwritableKind(const std::string& path, std::int32_t kind) {
  return {burner::kImageErrorInvalidParameter,
          "The node " + Quote(path) + " has source kind " + std::to_string(kind) + ", which cannot be written"};
}

ImageFailure SourceMissing(const std::string& source, const std::string& path) {
  return {burner::kImageErrorFileNotFound,
          "The source file " + Quote(source) + " (for " + Quote(path) + ") is missing"};
}

ImageFailure SourceSizeDiffers(const std::string& source, const std::string& path, std::uint64_t actual,
                               std::uint64_t expected) {
  return {burner::kImageErrorSourceChanged, "The file " + Quote(source) + " (for " + Quote(path) + ") is " +
                                                Thousands(actual) + " bytes, not " + Thousands(expected)};
}

ImageFailure SourceChanged(const std::string& path, const std::string& source, const char* how) {
  return {burner::kImageErrorSourceChanged,
          "The source of " + Quote(path) + " (" + source + ") " + how + " while the image was written"};
}

ImageFailure SourceReplaced(const std::string& source, const std::string& path, bool sinceLoad) {
  return {burner::kImageErrorSourceChanged,
          "The file " + Quote(source) + " (for " + Quote(path) + ") was replaced by another file " +
              (sinceLoad ? "since the folder was loaded" : "while the image was written")};
}

ImageFailure SourceModified(const std::string& source, const std::string& path, bool sinceLoad) {
  return {burner::kImageErrorSourceChanged,
          "The file " + Quote(source) + " (for " + Quote(path) + ") was modified " +
              (sinceLoad ? "since the folder was loaded" : "while the image was written")};
}

ImageFailure SourceBehindLink(const std::string& source, const std::string& path) {
  return {burner::kImageErrorSourceChanged, "The way to the file " + Quote(source) + " (for " + Quote(path) +
                                                ") now passes through a symbolic link that was not there when the "
                                                "folder was loaded"};
}

ImageFailure SourceBytesDiffer(const std::string& source, const std::string& path, std::uint64_t offset) {
  return {burner::kImageErrorSourceChanged, "The file " + Quote(source) + " (for " + Quote(path) +
                                                ") no longer holds the bytes the disc was laid out from (the first "
                                                "difference is at byte " +
                                                Thousands(offset) + ")"};
}

ImageFailure StreamOpenFailed(const std::string& path) {
  return {burner::kImageErrorReadFault, "Cannot open the stream of " + Quote(path)};
}

ImageFailure StreamReadFailed(const std::string& path) {
  return {burner::kImageErrorReadFault, "Cannot read the stream of " + Quote(path)};
}

ImageFailure WriteStopped(const std::string& file) { return {burner::kImageErrorWriteFault, CannotWrite(file)}; }

ImageFailure ImageSizeDiffers(const std::string& file, std::uint64_t written, std::uint64_t planned) {
  return {burner::kImageErrorWriteFault, "The image " + Quote(file) + " came out at " + Thousands(written) +
                                             " bytes instead of " + Thousands(planned)};
}

ImageFailure Cancelled(const std::string& destination) {
  return {burner::kImageErrorCancelled, "Writing " + Quote(destination) + " was cancelled"};
}

ImageFailure SinkRefused(const std::string& destination, std::uint64_t written, std::uint64_t planned) {
  return {burner::kImageErrorWriteFault, "Writing " + Quote(destination) + " stopped after " + Thousands(written) +
                                             " of " + Thousands(planned) + " bytes: the image is incomplete"};
}

ImageFailure Unexpected(const char* what) {
  return {burner::kImageErrorWriteFault, std::string("The image was not written: ") + what};
}

ImageFailure Platform(platform::ErrorCode code, const std::string& what) {
  return {code, SystemFailureText(code, what)};
}

std::string CannotCreate(const std::string& file) { return "Cannot create the image file " + Quote(file); }

std::string CannotWrite(const std::string& file) { return "Cannot write " + Quote(file); }

std::string CannotRead(const std::string& source) { return "Cannot read " + Quote(source); }

std::string CannotCopy(const std::string& source, const std::string& file) {
  return "Cannot copy " + Quote(source) + " into " + Quote(file);
}

std::string CannotOpen(const std::string& source, const std::string& path) {
  return "Cannot open " + Quote(source) + " (for " + Quote(path) + ")";
}

std::string CannotRename(const std::string& from, const std::string& to) {
  return "Cannot rename " + Quote(from) + " to " + Quote(to);
}

}  // namespace quarn::datadisc::failure
