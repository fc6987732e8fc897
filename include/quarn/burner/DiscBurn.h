// Burning a disc image onto a recordable disc: the writers, the medium in
// each, one burn of one closed track, and reading the burnt disc back.
//
// A drive is named by its address: the device file of a writer ("/dev/sr0"),
// or a pseudo-drive "stdio:PATH" that behaves like a writer on a regular file
// (random access, read and written; a read-only one takes no burn) or on a
// pipe or other file that is only written in order (a sequential one: it
// cannot be read back).
//
// The records are plain data of fixed size, filled by the library and owned by
// the caller. Every call grabs the drive it names and releases it before it
// returns, also when it fails. A grab of a pseudo-drive on a pipe opens the
// pipe: each call is a stream of its own to whoever reads it, so a caller
// burns to a pipe with BurnImage alone. Burning is built only where the system offers
// it (BurnUnavailableText); elsewhere every call fails with
// kBurnErrorUnavailable. Calls of one process are not made at the same time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn/burner/Export.h"
#include "quarn/burner/IDataDisc.h"

namespace quarn::burner {

// What a call failed for, in BurnOutcome::code.
constexpr std::int32_t kBurnOk = 0;
constexpr std::int32_t kBurnErrorUnavailable = 1;  // this build of the library does not burn
constexpr std::int32_t kBurnErrorNoDrive = 2;      // the address names no drive, or it cannot be grabbed
constexpr std::int32_t kBurnErrorNoMedium = 3;     // no disc in the drive
constexpr std::int32_t kBurnErrorNotWritable = 4;  // the medium takes no write: read-only, closed, unknown
constexpr std::int32_t kBurnErrorTooSmall = 5;     // the image is larger than the medium's free capacity
constexpr std::int32_t kBurnErrorSource = 6;       // the image could not be produced or read
constexpr std::int32_t kBurnErrorWrite = 7;        // the drive failed while writing
constexpr std::int32_t kBurnErrorCancelled = 8;    // the caller's progress callback stopped it
constexpr std::int32_t kBurnErrorRead = 9;         // reading back failed as a whole
constexpr std::int32_t kBurnErrorInvalid = 10;     // a null or contradictory request
// The image needs a layer break on the writer's dual-layer disc, and this
// system cannot set where layer 0 ends (no SCSI pass-through).
constexpr std::int32_t kBurnErrorNoLayerBoundary = 11;
// Setting where layer 0 ends was refused or failed: the disc is not a blank
// DVD+R DL, its boundary is fixed elsewhere already, the drive reports
// another one back, or a command failed. Nothing was written.
constexpr std::int32_t kBurnErrorLayerBoundary = 12;

// The state of the medium, in BurnMedium::status.
constexpr std::int32_t kMediumNone = 0;        // no disc
constexpr std::int32_t kMediumBlank = 1;       // blank: a burn may start
constexpr std::int32_t kMediumAppendable = 2;  // written, open for another session
constexpr std::int32_t kMediumClosed = 3;      // written and closed
constexpr std::int32_t kMediumUnknown = 4;     // not readable as any of these

// The drive roles, in BurnDrive::role.
constexpr std::int32_t kDriveRoleWriter = 1;      // a real writer
constexpr std::int32_t kDriveRoleFile = 2;        // stdio: on a file read and written at random
constexpr std::int32_t kDriveRoleSequential = 3;  // stdio: on a pipe or a file written only in order
constexpr std::int32_t kDriveRoleReadOnly = 4;    // stdio: on a file that cannot be written

struct BurnMedium {
  std::int32_t status;           // kMedium*
  char profile[80];              // the medium's profile name ("DVD+R/DL", "stdio file"), "" when none
  std::int32_t profileNumber;    // its MMC profile number, 0 when none
  std::int32_t writable;         // 1: a burn may write it now (blank, or overwritable)
  std::int32_t overwritable;     // 1: written again in place (DVD+RW, DVD-RAM, a pseudo-drive file)
  std::int64_t capacitySectors;  // the 2048-byte sectors a burn may write, as the drive reports
  std::int32_t layers;           // 1 or 2; 0 when not known
  std::int64_t layer0Sectors;    // what layer 0 holds, as the drive reports; -1 when not known
};

struct BurnDrive {
  char address[1024];  // what a call takes to name this drive ("/dev/sr0", "stdio:/path/disc.iso")
  char vendor[9];
  char product[17];
  char revision[5];
  std::int32_t role;  // kDriveRole*
  BurnMedium medium;
};

// What a call did: kBurnOk, or the code and one sentence (UTF-8, no final
// full stop) that names the drive and says why.
struct BurnOutcome {
  std::int32_t code;
  char text[1024];
};

// Where a burn is: bytes of the image written of the total, the fill of the
// burn's own buffer and of the drive's (percent, -1 when not known), and
// whether the drive is still writing or closing the disc.
struct BurnProgress {
  std::uint64_t done;
  std::uint64_t total;
  std::int32_t bufferPercent;
  std::int32_t driveBufferPercent;
  std::int32_t closing;  // 1 once every byte is written and the drive closes the track and the disc
};

// Called on the calling thread a few times a second during a burn and a read
// back; false cancels it (the drive is left usable and released).
using BurnProgressCallback = bool (*)(void* context, const BurnProgress* progress);
// Writes the whole image into `sink` with `sinkContext`, in order, each byte
// once (IDataDisc::WriteImageTo does); true when every byte went. Runs on a
// thread of its own while the drive writes. When the sink refuses bytes the
// burn stopped: return false soon.
using BurnImageProducer = bool (*)(void* context, ImageSink sink, void* sinkContext);

struct BurnRequest {
  const char* drive;           // the address of the drive
  std::uint64_t bytes;         // the image's length: a multiple of 2048
  BurnImageProducer producer;  // what produces the image
  void* producerContext;
  std::int32_t speed;             // kilobytes per second; 0: the drive's fastest
  std::int32_t dummy;             // 1: a test burn that writes nothing on the medium
  std::int32_t eject;             // 1: eject the disc after the burn
  BurnProgressCallback progress;  // null: no reports
  void* progressContext;
  // The sectors layer 0 of a dual-layer disc holds (the layer break), set on a
  // blank DVD+R DL in a writer before the burn and read back; 0: none set. A
  // pseudo-drive has no layers: nothing to set there.
  std::uint32_t layer0Sectors;
  // Not null: filled with the drive and its medium as the burn found them
  // before its first write (for a pipe, whose every grab opens it again, the
  // only look at it a caller gets without InspectBurnDrive).
  BurnDrive* found;
};

// A sector range of the disc that differs from the image, or could not be read.
struct BurnDifference {
  std::int64_t sector;
  std::int64_t count;
  std::int32_t unreadable;  // 1: the drive could not read it; 0: it was read and differs
  // The image path of the file of the disc that holds `sector` ("/VIDEO_TS/VTS_01_1.VOB"), as the
  // verifier finds the files on the disc read back; "" when no file does (the file systems' own
  // sectors) or the disc is not readable through a path.
  char file[256];
};

// What reading back compared: sectors of the image compared with the disc,
// how many differ or could not be read, and the first ranges of them.
struct BurnReadBack {
  std::int64_t sectorsCompared;
  std::int64_t sectorsDiffering;
  std::int64_t sectorsUnreadable;
  std::uint32_t differenceCount;  // ranges stored in `differences`
  BurnDifference differences[32];
  char path[1024];  // a path the verifier may read the disc through ("" when none: a writer read by the drive only)
};

// "" when this build burns; else the sentence that says why it does not.
QUARN_VIDEODVD_API const char* BurnUnavailableText();

// The writers the system has, up to `capacity` of them into `drives`, their
// number into `*count`. True on success, also with none; false with `outcome`
// set when the drives cannot be listed.
QUARN_VIDEODVD_API bool ListBurnDrives(BurnDrive* drives, std::uint32_t capacity, std::uint32_t* count,
                                       BurnOutcome* outcome);
// The drive at `address` and its medium. False with `outcome` set when it
// names no drive that can be grabbed.
QUARN_VIDEODVD_API bool InspectBurnDrive(const char* address, BurnDrive* drive, BurnOutcome* outcome);
// Burns `request->bytes` from the producer as one track onto the drive's
// medium, disc-at-once where the medium allows it, and closes the disc. Before
// the first write: the medium is there, writable (blank or overwritable), and
// holds the image; else nothing is written. True when every byte is written
// and the drive says it wrote well (a dummy burn: when it ran to its end).
QUARN_VIDEODVD_API bool BurnImage(const BurnRequest* request, BurnOutcome* outcome);
// Reads the first `bytes` of the disc in the drive at `address` and compares
// every sector with the image the producer writes again, into `*readBack`.
// True when the comparison ran (whatever it found); false with `outcome` set
// when the disc cannot be read at all (a sequential pseudo-drive, no medium)
// or the producer failed.
QUARN_VIDEODVD_API bool ReadBackImage(const char* address, std::uint64_t bytes, BurnImageProducer producer,
                                      void* producerContext, BurnProgressCallback progress, void* progressContext,
                                      BurnReadBack* readBack, BurnOutcome* outcome);

}  // namespace quarn::burner
