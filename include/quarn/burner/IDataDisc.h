// A data-disc object: one tree of nodes to be written as a disc image.
//
// Reference counted: Library::CreateDataDisc gives the caller one reference;
// Release at 0 destroys the object and gives back its reference on the root.
// Nodes handed out stay valid after that through the caller's own references.
// Not thread-safe apart from the reference count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {

// The image format of a DVD-Video disc: UDF 1.02 with an ISO 9660 bridge.
constexpr std::int32_t kDataDiscModeDvdVideo = 4;

// LoadFolder's flags. 0: symbolic links are followed only where they lead to
// something inside the folder being loaded. kLoadFolderFollowLinksOut: links
// are followed wherever they lead, as a caller that trusts the folder asks.
constexpr std::int32_t kLoadFolderFollowLinksOut = 1;

// Why the last LoadFolder failed (GetLoadFailure), beside the sentence of
// GetLoadErrorText, so that a caller decides on the reason and never on the text.
enum class LoadFolderFailure : std::int32_t {
  None = 0,             // the last load succeeded, or none was made
  InvalidArgument = 1,  // a null or empty path, a path not in UTF-8, or a flag of no meaning
  NotAFolder = 2,       // the path names nothing that can be read as a folder (missing, a file, denied)
  Unreadable = 3,       // an entry below the folder cannot be read (a folder closed to reading, a broken link)
  LinkOutside = 4,      // with `flags` 0, a symbolic link leads outside the folder
  NotFileOrFolder = 5,  // an entry below the folder is a device, a pipe or a socket
};

// Failure codes of GetImageSize and WriteImage, in Win32 numbering (as every
// code of these libraries). A failure the system reports carries its own code.
constexpr std::uint32_t kImageErrorFileNotFound = 2;       // a source file is not there
constexpr std::uint32_t kImageErrorSourceChanged = 13;     // a source's size is not its node's size
constexpr std::uint32_t kImageErrorWriteFault = 29;        // the image could not be written
constexpr std::uint32_t kImageErrorReadFault = 30;         // a source could not be read
constexpr std::uint32_t kImageErrorInvalidParameter = 87;  // no tree, no mode 4, a bad destination or node
constexpr std::uint32_t kImageErrorInvalidName = 123;      // a name no file system of the image can record
constexpr std::uint32_t kImageErrorFileTooLarge = 223;     // a file that needs more extents than allowed
constexpr std::uint32_t kImageErrorCancelled = 1223;       // the progress callback asked to stop

// Called by WriteImage on its thread after each stretch written (at least every
// 64 MiB, and once before the first byte): bytes written so far and the image's
// total. Return false to stop; WriteImage then fails with kImageErrorCancelled.
using ImageProgressCallback = bool (*)(void* context, std::uint64_t writtenBytes, std::uint64_t totalBytes);

// Receives the image's bytes for WriteImageTo, in order, each byte once: `count`
// bytes at `data` (valid only during the call). Return false when they could not
// be taken (a closed pipe, a full disk); WriteImageTo then fails with
// kImageErrorWriteFault.
// A call never carries more than kImageSinkStretch bytes: stretches that a
// pipe of 1 MiB holds two of.
using ImageSink = bool (*)(void* context, const void* data, std::size_t count);
constexpr std::size_t kImageSinkStretch = 512u << 10;
// The latest time an image can record, 2155-12-31 23:59:59 UTC in seconds since
// 1970: ISO 9660 directory records count the year from 1900 in one byte (its
// volume descriptors would reach 9999, UDF 32767). A later timestamp is refused.
constexpr std::int64_t kLatestImageTimestamp = 5869583999;

// The volume identifiers of an image, for GetRecordedLabel.
constexpr std::int32_t kLabelIso9660 = 0;           // the primary volume descriptor: 32 of A-Z, 0-9, _
constexpr std::int32_t kLabelJoliet = 1;            // the Joliet volume descriptor: 16 characters
constexpr std::int32_t kLabelUdfVolume = 2;         // UDF primary volume and file set: 30 Latin-1 or 15 others
constexpr std::int32_t kLabelUdfLogicalVolume = 3;  // UDF logical volume: 126 Latin-1 or 63 others

// The identifiers an image records beside its label, for SetVolumeIdentifiers:
// the ISO 9660 primary volume descriptor in a-characters (a-z recorded as A-Z,
// any other character outside them as "_"), the Joliet one in UCS-2, each cut
// to its field; UDF records the volume set in its volume set identifier, after
// the 16 hex digits that make it unique (in place of the label there). `size` is the size of the structure the caller was built with,
// so that a later version can add fields at its end and still read an older
// caller's shorter one; the fields below are the first version's.
struct VolumeIdentifiers {
  std::uint32_t size = sizeof(VolumeIdentifiers);
  const char* application = nullptr;       // UTF-8, null or "" for none: 128 characters (Joliet 64)
  const char* system = nullptr;            // 32 characters (Joliet 16)
  const char* publisher = nullptr;         // 128 characters (Joliet 64)
  const char* dataPreparer = nullptr;      // 128 characters (Joliet 64)
  const char* volumeSet = nullptr;         // 128 characters (Joliet 64)
  std::uint16_t volumeSetSize = 1;         // discs in the volume set, 1 to 65535
  std::uint16_t volumeSequenceNumber = 1;  // which of them the image is, 1 to volumeSetSize
};

struct ImageWriteOptions {
  // The image's own time, in seconds since 1970-01-01 UTC; -1 takes the current
  // time (as does any negative value). The volume descriptors record it, and so
  // does every node without a modification time (fillers, stream nodes one
  // built); a node with one records its own. A timestamp given here is also the
  // latest time recorded (as SOURCE_DATE_EPOCH asks): a node's later time is
  // recorded as this one, an earlier one is kept. The same tree, node times,
  // label and timestamp give a byte-identical image. Above
  // kLatestImageTimestamp the image is refused (kImageErrorInvalidParameter).
  std::int64_t timestamp = -1;
  ImageProgressCallback progress = nullptr;  // null: no progress reports
  void* progressContext = nullptr;           // passed with every call to `progress`
};

class IDataDisc : public quarn::ReferenceCounted {
 public:
  // Reads the folder at the UTF-8 path `path` from disk into a new tree and makes
  // it the root, replacing any earlier one. The tree: a folder node for the folder
  // itself (named after it), and below it every entry, recursively, each folder's
  // children in byte order of their names; files are of source kind 0 with their
  // absolute path as source path and their size at loading time. Each file node
  // (and its clones) also keeps what the load saw of the file: its identity on
  // the volume, its size and modification time, and whether a link led to it;
  // WriteImage copies that very file, unchanged, or fails. Symbolic links
  // are followed; a link to a folder already read (one being read, or one read
  // before through another name) is left out, so a directory cycle cannot loop
  // and no folder is read twice. Entries named as the image writer names its
  // temporaries (".NAME.<digits>.part") are left out: what a killed write left.
  // With `flags` 0 a link whose target lies outside the folder (with every link
  // resolved) is not followed: the load fails, and GetLoadErrorText names the
  // link and its target; kLoadFolderFollowLinksOut follows it. False, and the
  // object unchanged, when `path` is null, missing or not a folder, when `flags`
  // holds another bit, or when any entry below it cannot be read or is neither a
  // file nor a folder (a broken link, a device).
  virtual bool LoadFolder(const char* path, std::int32_t flags) = 0;
  // Selects the image format; 4 (kDataDiscModeDvdVideo) is the one supported.
  // False, and the mode unchanged, for any other value. The mode is 0 (none) on a
  // new object.
  virtual bool SetMode(std::int32_t mode) = 0;
  // Gives back one reference (see above).
  void Release() override = 0;
  // Stores the root with one new reference for the caller and returns true; stores
  // null and returns false when there is no tree. `root` null: false.
  virtual bool GetRoot(IDataFile** root) = 0;

  // -- Additions of this implementation, after the operations above. -----------

  // The mode selected with SetMode, 0 when none was.
  virtual std::int32_t GetMode() = 0;
  // Makes `root` (a folder node built by the caller, or null) the tree of this
  // object, adding a reference and giving back the previous root's. False, and
  // nothing changed, when `root` is not a folder.
  virtual bool SetRoot(IDataFile* root) = 0;

  // -- Writing the image (mode 4). The object keeps the outcome of its last
  // GetImageSize or WriteImage: GetImageError and GetImageErrorText. ----------

  // Sets the volume label (UTF-8) that the next image records; each file system
  // records as much of it as it can (ISO 9660: 32 d-characters). Null or "" gives
  // "DVD_VIDEO". "" on a new object.
  virtual void SetVolumeLabel(const char* utf8Label) = 0;
  // The label set with SetVolumeLabel ("" when none was); valid until the next call to it.
  virtual const char* GetVolumeLabel() = 0;
  // Stores in `bytes` the size the image of the current tree would have, without
  // writing anything, and returns true. False (with `bytes` unchanged and the
  // reason in GetImageError) without a tree, without mode 4, or when the tree
  // cannot be written (see WriteImage); `bytes` null: false with 87.
  virtual bool GetImageSize(std::uint64_t* bytes) = 0;
  // Writes the current tree as an image file at the UTF-8 path `utf8Path`, on the
  // caller's thread; `options` may be null (current time, no progress). The image
  // is written under a temporary name in the destination's folder and renamed
  // over the destination when complete. True on success. On failure (no tree, no
  // mode 4, a destination that is one of the tree's own source files, a name or
  // file the image cannot record, a source file missing or of another size than
  // its node, a read or write failure, a full disk, a stop asked by the progress
  // callback) false: the temporary is removed, an existing file at the
  // destination is left as it was, and GetImageError / GetImageErrorText name the
  // file and the reason. A source file that changes before its bytes are copied
  // or while they are fails the write with kImageErrorSourceChanged: one that
  // LoadFolder found and that is now another file, reached through a symbolic
  // link where the load met none (which is then not followed), or modified since
  // the load; one not loaded that is another file or modified once the write
  // began; and one that no longer holds the bytes recorded for it
  // (RecordSourceBytes in IDataFile.h). The tree must not change while it runs.
  virtual bool WriteImage(const char* utf8Path, const ImageWriteOptions* options) = 0;
  // The code of the last GetImageSize or WriteImage: 0 on success or before any,
  // else one of the kImageError codes below or the system's (Win32 numbering:
  // 112 a full disk, 5 a denied access, ...).
  virtual std::uint32_t GetImageError() = 0;
  // A sentence (UTF-8) naming the file and the reason for GetImageError, such as
  //   The source file "/dvd/VIDEO_TS/VTS_01_1.VOB" (for "/VIDEO_TS/VTS_01_1.VOB") is missing
  // "" on success. Valid until the next GetImageSize or WriteImage.
  virtual const char* GetImageErrorText() = 0;

  // -- Added after the operations above, so that their places in the virtual
  // table stay. -----------------------------------------------------------

  // Why the last LoadFolder failed, a sentence (UTF-8) naming the entry, such as
  //   The symbolic link "/dvd/AUDIO_TS/README.TXT" leads to "/etc/shadow", outside the folder
  // "" after a successful one or before any. Valid until the next LoadFolder.
  virtual const char* GetLoadErrorText() = 0;

  // Writes the current tree's image to `sink` (see ImageSink), strictly from the
  // first byte to the last: no temporary, no going back, so that a pipe can take
  // it (the ISO 9660 volume space size in the first sectors gives the whole
  // image). `utf8Name` names the destination in messages ("standard output");
  // `options` as for WriteImage. True when every byte of the planned image went
  // to the sink. On failure (as for WriteImage, or the sink refused bytes) false
  // with GetImageError / GetImageErrorText set; what the sink took by then is a
  // part of the image only, and the caller must say so.
  virtual bool WriteImageTo(ImageSink sink, void* sinkContext, const char* utf8Name,
                            const ImageWriteOptions* options) = 0;
  // The tree path ("/VIDEO_TS/VTS_01_1.VOB", UTF-8) of the file whose data holds
  // byte `offset` of the image planned by the last successful GetImageSize, or
  // of the last file before it when the byte is in no file's data (padding, a
  // filler); "" before the first file's data, past the image, or when no
  // GetImageSize succeeded: what a progress report names. Valid until the next
  // GetImageSize; WriteImage and WriteImageTo leave it as it is.
  virtual const char* GetImageFileAt(std::uint64_t offset) = 0;
  // What a reader of the image will see otherwise than the tree and the label
  // give it, from the last GetImageSize or WriteImage that planned the image
  // (also when the write failed later): one sentence (UTF-8) per line, each
  // ending in "\n", such as
  //   ISO 9660 readers show the label "Été" as "ETE" (its volume identifier holds 32 characters of A-Z, 0-9 and _)
  //   2 names are longer than the 64 characters of a Joliet name and cut there, such as "/a…" (UDF records them whole)
  //   1 file or folder has a time before 1900, recorded as 1900-01-01 00:00:00 UTC, such as "/old.txt" (...)
  // for a label cut or changed by any identifier, Joliet names cut or with
  // characters replaced, folders deeper than ISO 9660's 8 levels, and node
  // times before 1900 or after 2155, which are recorded as the nearest time an
  // ISO 9660 directory record holds. "" when
  // nothing is, or before any plan. Valid until the next GetImageSize or WriteImage.
  virtual const char* GetImageNotes() = 0;
  // The label as the identifier `which` (kLabelIso9660 ... kLabelUdfLogicalVolume)
  // of the last planned image records it (UTF-8); "" for another value or
  // before any plan. Valid until the next GetImageSize or WriteImage.
  virtual const char* GetRecordedLabel(std::int32_t which) = 0;

  // -- For dual-layer discs, added after the operations above. ----------------

  // Moves the files of VIDEO_TS `sectors` (0 to 15) zeroed sectors further into
  // every later image than they would lie otherwise, so that a caller can put
  // the first sector of a chosen cell on a 16-sector block, where the layers of
  // a dual-layer disc may change. The sectors come on top of the alignment
  // that keeps VIDEO_TS.IFO and VIDEO_TS.BUP in different blocks; when less
  // than 16 sectors lie between those two, a shift of that distance or more
  // would join them, and GetImageSize and WriteImage then fail with
  // kImageErrorInvalidParameter and say so. False, and nothing changed,
  // outside 0 to 15. 0 on a new object.
  virtual bool SetVideoTsShift(std::int32_t sectors) = 0;
  virtual std::int32_t GetVideoTsShift() = 0;
  // The first sector of the data of the file at the tree path `utf8TreePath`
  // ("/VIDEO_TS/VIDEO_TS.IFO") in the image planned by the last successful
  // GetImageSize; -1 for a path of no file with data, or before such a plan.
  virtual std::int64_t GetImageFileSector(const char* utf8TreePath) = 0;

  // -- Added after the operations above, so that their places in the virtual
  // table stay. -----------------------------------------------------------

  // The reason of the last LoadFolder's failure (see LoadFolderFailure), the one
  // GetLoadErrorText puts into words; None after a successful one or before any.
  virtual LoadFolderFailure GetLoadFailure() = 0;

  // -- Leaving a program's own output out of a load, added after the
  // operations above. -----------------------------------------------------

  // Makes every later LoadFolder leave out each entry below the folder that is
  // the regular file at the UTF-8 path `utf8Path` when the load starts, by the
  // file's identity (device and file number): under that name, under another
  // name of the same file (a hard link), or through a symbolic link that the
  // load follows. So a program that writes its output into the folder it
  // loads keeps an earlier output out of the next tree, and an image never
  // holds the file it replaces. A load leaves nothing out for a path that
  // names no regular file when it starts (nothing yet, a folder, or a symbolic
  // link itself, which an output never replaces). Each call adds one path; null
  // forgets them all. False, and nothing changed, for "" or a path not in UTF-8.
  virtual bool LeaveOutOfLoad(const char* utf8Path) = 0;
  // The entries the last LoadFolder left out for LeaveOutOfLoad, in the order
  // it met them: their number (0 after a failed load or before any), and the
  // tree path of each ("/VIDEO_TS/old.iso", UTF-8), null past the last, valid
  // until the next LoadFolder.
  virtual std::uint32_t GetLeftOutCount() = 0;
  virtual const char* GetLeftOut(std::uint32_t index) = 0;

  // -- The volume descriptors' other identifiers, added after the operations
  // above. ----------------------------------------------------------------

  // Sets what every later image records beside the label (see
  // VolumeIdentifiers), copying the texts; null records none (spaces, and a
  // volume set of one disc), as on a new object. False, and nothing changed,
  // when `size` is smaller than the first version's, a text is not UTF-8, or
  // the set's numbers are out of range.
  virtual bool SetVolumeIdentifiers(const VolumeIdentifiers* identifiers) = 0;

  // -- Loading one file, added after the operations above. -----------------

  // A new file node for the regular file at the UTF-8 path `utf8Path`, with
  // one reference for the caller, as LoadFolder makes the node of a file it
  // meets: named after the file, of source kind 0 with its absolute path as
  // source path, its size and modification time, and what the load saw of
  // the file, so that WriteImage copies that very file, unchanged, or fails.
  // A symbolic link at the path itself is followed: the caller named it. The
  // tree and the root stay as they are; a caller adds the node where it
  // wants it. Null, with GetLoadErrorText and GetLoadFailure saying why, when
  // `utf8Path` is null, empty or not UTF-8, names a folder (LoadFolder reads
  // those) or `flags` is not 0 (InvalidArgument); when it names nothing that
  // can be read (Unreadable); or something that is neither a file nor a
  // folder, a device, a pipe, a socket (NotFileOrFolder).
  virtual IDataFile* LoadFile(const char* utf8Path, std::int32_t flags) = 0;
};

}  // namespace quarn::burner
