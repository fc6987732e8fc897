// The layer boundary of a DVD+R DL disc: where layer 0's data zone ends, set
// before the first write so that the layer break falls where the image needs it.
//
// The drive keeps it as the disc structure of format 20h ("layer boundary
// information"), read with READ DISC STRUCTURE (0xAD) and set with SEND DISC
// STRUCTURE (0xBF). Its layout (big-endian, 12 bytes):
//
//   bytes 0-1   data length: the bytes that follow this field (10)
//   bytes 2-3   reserved
//   byte  4     bit 7: init status. 0 while the capacity may still be set (a
//               blank disc); 1 once it is fixed (set by a SEND DISC STRUCTURE
//               and recorded, or by writing the disc)
//   bytes 5-7   reserved
//   bytes 8-11  L0 data zone capacity, in 2048-byte sectors
//
// SEND DISC STRUCTURE takes the same 12 bytes as its parameter list, with init
// status and the reserved fields 0.
//
// The command bytes and the answers are pure functions below, tested as tables;
// SetLayerZeroCapacity sends them through the platform's SCSI pass-through.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Platform.h"

namespace quarn::burn {

constexpr std::uint8_t kReadDiscStructure = 0xAD;
constexpr std::uint8_t kSendDiscStructure = 0xBF;
constexpr std::uint8_t kLayerBoundaryFormat = 0x20;
// The structure's whole length and the data length its header gives.
constexpr std::uint32_t kLayerBoundaryLength = 12;
constexpr std::uint32_t kLayerBoundaryDataLength = kLayerBoundaryLength - 2;
// A layer's data zone is made of whole ECC blocks of 16 sectors.
constexpr std::uint32_t kEccBlockSectors = 16;

using Cdb = std::array<std::uint8_t, 12>;

// READ DISC STRUCTURE for format 20h of layer 0, media type DVD, with room for
// `allocationLength` bytes of answer.
Cdb ReadLayerBoundaryCdb(std::uint16_t allocationLength = kLayerBoundaryLength);
// SEND DISC STRUCTURE for format 20h, with a parameter list of
// kLayerBoundaryLength bytes.
Cdb SendLayerBoundaryCdb();
// The parameter list that sets layer 0's data zone to `layer0Sectors`.
std::array<std::uint8_t, kLayerBoundaryLength> LayerBoundaryParameters(std::uint32_t layer0Sectors);

// What a READ DISC STRUCTURE of format 20h answered.
struct LayerBoundary {
  bool valid = false;               // the answer had the structure's shape; nothing else is set otherwise
  bool fixed = false;               // init status: the capacity can no longer be set
  std::uint32_t layer0Sectors = 0;  // the L0 data zone capacity
  std::string problem;              // why the answer is refused, a phrase ("the answer holds 8 bytes, ...")
};
// Reads the `length` bytes a drive returned. Refused: fewer than 12 bytes, or
// a data length other than 10 (a drive that does not know the structure, or
// an answer of another format). A data length larger than `length` allows
// is refused too: the answer was cut short.
LayerBoundary ParseLayerBoundary(const std::uint8_t* answer, std::uint32_t length);

// Why `wanted` sectors cannot be layer 0's data zone on a disc whose blank
// layer 0 holds `capacity` sectors (as the drive reported it before anything
// was set): a sentence without its full stop, "" when it can. A drive
// takes a capacity of whole ECC blocks, more than none and no more than the
// layer holds, and refuses any other (CHECK CONDITION, INVALID FIELD IN
// PARAMETER LIST); the check is made here first so that such a value never
// reaches it.
std::string CheckLayerZeroCapacity(std::uint32_t wanted, std::uint32_t capacity);

// The status and, where the sense data has a known format, its key and
// additional sense code: "status 02h, sense key 05h, ASC 24h, ASCQ 00h".
std::string DescribeSense(const platform::ScsiReply& reply);

enum class LayerZeroOutcome {
  done,             // layer 0 holds the wanted sectors (set now, or fixed so already)
  notAvailable,     // this system has no SCSI pass-through
  refused,          // the path names no drive, the wanted capacity cannot be set, or the drive's answer is unusable
  alreadyFixed,     // the disc's layer boundary is fixed at another capacity
  readBackDiffers,  // the drive took the capacity but reports another
  failed,           // the device could not be opened or a command failed
};
struct LayerZeroResult {
  LayerZeroOutcome outcome = LayerZeroOutcome::failed;
  std::uint32_t layer0Sectors = 0;  // what the drive reports at the end (0 when it said nothing usable)
  std::string message;              // a plain sentence with its full stop
};

// One SCSI command on an open drive, as platform::SendScsiCommand sends it.
using ScsiExchange =
    std::function<platform::ErrorCode(const platform::ScsiCommand& command, platform::ScsiReply* reply)>;

// Sets layer 0's data zone of the blank DVD+R DL in the drive that `exchange`
// reaches to `layer0Sectors`: reads the layer boundary, refuses when it is fixed
// at another capacity or cannot take this one, sends it, reads it back and
// compares. Sends nothing when the boundary is fixed already or the capacity
// is refused.
LayerZeroResult SetLayerZeroCapacityWith(const ScsiExchange& exchange, std::uint32_t layer0Sectors);

// The same on the drive at `devicePath` (such as "/dev/sr0"), opened through
// the platform's SCSI pass-through and closed again before this returns, so
// that a burning library may take the drive next. notAvailable where the system
// offers no pass-through; refused for a path that names no drive; failed when
// the drive cannot be opened (busy, no permission).
LayerZeroResult SetLayerZeroCapacity(const std::u16string& devicePath, std::uint32_t layer0Sectors);

}  // namespace quarn::burn
