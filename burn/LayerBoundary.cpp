/*
 * Sets how many sectors layer 0 of a dual-layer DVD+R holds, through SCSI commands that read and
 * send the layer boundary structure. SetLayerZeroCapacity opens the drive and wraps its handle in
 * an exchange function; SetLayerZeroCapacityWith runs the whole sequence over that function and
 * knows nothing of handles. The order matters: read the boundary, check the wanted size against
 * it, send, then read again and compare. Failures travel as text, where an empty string means
 * success, and end up in the message of a LayerZeroResult.
 */
#include "burn/LayerBoundary.h"

#include <cstdio>
#include <utility>

namespace quarn::burn {

namespace {

// The casts come before the shifts because a byte promotes to signed int, where a high first byte
// shifted by 24 would reach the sign bit. Bytes 00 1F D8 00 give 2086912.
std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Pads to two upper-case digits: 5 becomes "05h". The longest text is three characters and a null,
// well within the buffer.
std::string Hex(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

LayerZeroResult Result(LayerZeroOutcome outcome, std::uint32_t layer0Sectors, std::string message) {
  LayerZeroResult result;
  result.outcome = outcome;
  result.layer0Sectors = layer0Sectors;
  result.message = std::move(message);
  return result;
}

// The system's own text for `code`, without its line break.
std::string ErrorText(platform::ErrorCode code) {
  const std::u16string wide = platform::SystemErrorText(code);
  std::string text;
  for (const char16_t c : wide) {
    if (c == u'\r' || c == u'\n') continue;
    text += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text.empty() ? "error " + std::to_string(code) : text;
}

// Sends `command`; "" when the drive answered GOOD, otherwise why not, naming `what`.
std::string Exchange(const ScsiExchange& exchange, const platform::ScsiCommand& command, const char* what,
                     platform::ScsiReply* reply) {
  // The reply is looked at only after the system reports success; otherwise its status may say
  // nothing about this command.
  const platform::ErrorCode code = exchange(command, reply);
  if (code != platform::kSuccess) return std::string("The drive did not take ") + what + ": " + ErrorText(code) + ".";
  // The word "refused" is more than wording: SetLayerZeroCapacityWith searches the message for it
  // to tell a drive's refusal from a transport error. Change both together.
  if (reply->status != 0) {
    return std::string("The drive refused ") + what + " (" + DescribeSense(*reply) + ").";
  }
  return {};
}

// The boundary is filled in only when failure is empty, so test failure first, then
// boundary.valid.
struct Read {
  std::string failure;  // the command failed
  LayerBoundary boundary;
};

Read ReadBoundary(const ScsiExchange& exchange) {
  const Cdb cdb = ReadLayerBoundaryCdb();
  std::array<std::uint8_t, kLayerBoundaryLength> answer{};
  platform::ScsiCommand command;
  // The command holds bare pointers to cdb and answer, so both must stay alive until Exchange
  // returns.
  command.cdb = cdb.data();
  command.cdbLength = static_cast<std::uint32_t>(cdb.size());
  command.direction = platform::ScsiDirection::FromDevice;
  command.data = answer.data();
  command.dataLength = static_cast<std::uint32_t>(answer.size());
  platform::ScsiReply reply;
  Read read;
  read.failure = Exchange(exchange, command, "READ DISC STRUCTURE", &reply);
  if (read.failure.empty()) {
    // A transfer count larger than the buffer is cut to its size, so parsing cannot run past it. A
    // shorter count passes through and is rejected there as too short.
    const std::uint32_t length = reply.transferred < answer.size() ? reply.transferred : kLayerBoundaryLength;
    read.boundary = ParseLayerBoundary(answer.data(), length);
  }
  return read;
}

}  // namespace

Cdb ReadLayerBoundaryCdb(std::uint16_t allocationLength) {
  Cdb cdb{};
  cdb[0] = kReadDiscStructure;
  // byte 1: media type 0 (DVD); bytes 2-5: address 0; byte 6: layer 0
  cdb[7] = kLayerBoundaryFormat;
  // The length goes in high byte first: 0x0102 would be stored as 01, 02.
  cdb[8] = static_cast<std::uint8_t>(allocationLength >> 8);
  cdb[9] = static_cast<std::uint8_t>(allocationLength & 0xff);
  // byte 10: AGID 0; byte 11: control 0
  return cdb;
}

Cdb SendLayerBoundaryCdb() {
  Cdb cdb{};
  cdb[0] = kSendDiscStructure;
  cdb[7] = kLayerBoundaryFormat;
  cdb[8] = static_cast<std::uint8_t>(kLayerBoundaryLength >> 8);
  cdb[9] = static_cast<std::uint8_t>(kLayerBoundaryLength & 0xff);
  return cdb;
}

// The reverse of ParseLayerBoundary: the data length in bytes 0-1 and the sector count in bytes
// 8-11, both high byte first, and zeros elsewhere. For 2086912 sectors, bytes 8-11 are 00 1F D8
// 00.
std::array<std::uint8_t, kLayerBoundaryLength> LayerBoundaryParameters(std::uint32_t layer0Sectors) {
  std::array<std::uint8_t, kLayerBoundaryLength> list{};
  list[0] = static_cast<std::uint8_t>(kLayerBoundaryDataLength >> 8);
  list[1] = static_cast<std::uint8_t>(kLayerBoundaryDataLength & 0xff);
  list[8] = static_cast<std::uint8_t>(layer0Sectors >> 24);
  list[9] = static_cast<std::uint8_t>(layer0Sectors >> 16);
  list[10] = static_cast<std::uint8_t>(layer0Sectors >> 8);
  list[11] = static_cast<std::uint8_t>(layer0Sectors);
  return list;
}

LayerBoundary ParseLayerBoundary(const std::uint8_t* answer, std::uint32_t length) {
  LayerBoundary boundary;
  // The length is tested before any byte is read, and a null answer is reported as 0 bytes
  // whatever length came with it.
  if (answer == nullptr || length < kLayerBoundaryLength) {
    boundary.problem = "the answer holds " + std::to_string(answer == nullptr ? 0 : length) + " bytes, not the " +
                       std::to_string(kLayerBoundaryLength) + " of a layer boundary";
    return boundary;
  }
  const std::uint32_t dataLength = static_cast<std::uint32_t>(answer[0]) << 8 | answer[1];
  if (dataLength != kLayerBoundaryDataLength) {
    boundary.problem = "the answer gives a data length of " + std::to_string(dataLength) + " bytes, not the " +
                       std::to_string(kLayerBoundaryDataLength) + " of a layer boundary";
    return boundary;
  }
  // Set only once both lengths match; on the earlier returns the caller gets problem instead.
  boundary.valid = true;
  boundary.fixed = (answer[4] & 0x80) != 0;
  boundary.layer0Sectors = BigEndian32(answer + 8);
  return boundary;
}

// Returns "" when the size is usable, otherwise a clause without a full stop that the caller puts
// inside its own sentence. A size equal to the capacity passes.
std::string CheckLayerZeroCapacity(std::uint32_t wanted, std::uint32_t capacity) {
  // Needs its own test, since 0 is a multiple of the block size and below any capacity, so the
  // later tests would let it through.
  if (wanted == 0) return "layer 0 cannot hold no sectors";
  if (wanted % kEccBlockSectors != 0) {
    return "layer 0 cannot hold " + std::to_string(wanted) + " sectors: its data zone is made of whole " +
           std::to_string(kEccBlockSectors) + "-sector blocks";
  }
  if (wanted > capacity) {
    return "layer 0 cannot hold " + std::to_string(wanted) + " sectors: the disc's layer 0 holds " +
           std::to_string(capacity);
  }
  return {};
}

std::string DescribeSense(const platform::ScsiReply& reply) {
  std::string text = "status " + Hex(reply.status);
  const std::uint8_t* sense = reply.sense;
  const std::uint32_t length = reply.senseLength;
  // The top bit is a flag apart from the response code, so F0h is treated as 70h. With no sense
  // data the code is 0, which matches neither format.
  const std::uint8_t code = length > 0 ? sense[0] & 0x7f : 0;
  std::uint8_t key = 0;
  std::uint8_t asc = 0;
  std::uint8_t ascq = 0;
  // Fixed-format sense keeps ASC and ASCQ in bytes 12 and 13, hence at least 14 bytes. The
  // descriptor format below has them in bytes 2 and 3, so 4 are enough.
  if ((code == 0x70 || code == 0x71) && length >= 14) {
    key = sense[2] & 0x0f;
    asc = sense[12];
    ascq = sense[13];
  } else if ((code == 0x72 || code == 0x73) && length >= 4) {
    key = sense[1] & 0x0f;
    asc = sense[2];
    ascq = sense[3];
  } else {
    return text;
  }
  return text + ", sense key " + Hex(key) + ", ASC " + Hex(asc) + ", ASCQ " + Hex(ascq);
}

LayerZeroResult SetLayerZeroCapacityWith(const ScsiExchange& exchange, std::uint32_t layer0Sectors) {
  const std::string wanted = std::to_string(layer0Sectors);
  const Read before = ReadBoundary(exchange);
  if (!before.failure.empty()) {
    std::string message = before.failure;
    // A refusal of the structure's format means the disc has none.
    if (message.back() == '.' && message.find("refused") != std::string::npos) {
      // Turns the closing full stop into a semicolon so the explanation continues the same
      // sentence.
      message.back() = ';';
      message += " a disc other than a DVD+R DL has no layer boundary.";
    }
    return Result(LayerZeroOutcome::failed, 0, message);
  }
  const LayerBoundary& boundary = before.boundary;
  if (!boundary.valid) {
    return Result(LayerZeroOutcome::refused, 0,
                  "The drive's layer boundary cannot be used: " + boundary.problem + "; nothing was sent to it.");
  }
  const std::string current = std::to_string(boundary.layer0Sectors);
  // Tested before the size check because a fixed boundary can't be moved. Asking for the size it
  // already has counts as done, so repeating a successful call does no harm if the drive now
  // reports it fixed.
  if (boundary.fixed) {
    if (boundary.layer0Sectors == layer0Sectors) {
      return Result(LayerZeroOutcome::done, boundary.layer0Sectors,
                    "The disc's layer 0 is fixed at " + current + " sectors already, as wanted.");
    }
    return Result(LayerZeroOutcome::alreadyFixed, boundary.layer0Sectors,
                  "The disc's layer 0 is fixed at " + current + " sectors already, not the " + wanted +
                      " wanted; nothing was sent to the drive.");
  }
  // The upper limit is the boundary the drive reports now, so this call can keep or lower it but
  // not raise it. With 2086912 reported, 2086913 or more is refused.
  const std::string problem = CheckLayerZeroCapacity(layer0Sectors, boundary.layer0Sectors);
  if (!problem.empty()) {
    return Result(LayerZeroOutcome::refused, boundary.layer0Sectors,
                  "The layer break cannot be set: " + problem + "; nothing was sent to the drive.");
  }

  const Cdb cdb = SendLayerBoundaryCdb();
  std::array<std::uint8_t, kLayerBoundaryLength> parameters = LayerBoundaryParameters(layer0Sectors);
  platform::ScsiCommand send;
  send.cdb = cdb.data();
  send.cdbLength = static_cast<std::uint32_t>(cdb.size());
  send.direction = platform::ScsiDirection::ToDevice;
  send.data = parameters.data();
  send.dataLength = static_cast<std::uint32_t>(parameters.size());
  platform::ScsiReply reply;
  const std::string sendFailure = Exchange(exchange, send, "SEND DISC STRUCTURE", &reply);
  // Reports the boundary read before the send, the last value known from the drive.
  if (!sendFailure.empty()) return Result(LayerZeroOutcome::failed, boundary.layer0Sectors, sendFailure);

  // A GOOD status alone is not taken as proof; success needs the drive to report the wanted number
  // back.
  const Read after = ReadBoundary(exchange);
  if (!after.failure.empty()) {
    // The send was accepted but the resulting boundary is unknown, so the sector count is 0 rather
    // than the wanted size.
    return Result(LayerZeroOutcome::failed, 0, "Layer 0 was set to " + wanted + " sectors, but " + after.failure);
  }
  if (!after.boundary.valid) {
    return Result(
        LayerZeroOutcome::readBackDiffers, 0,
        "Layer 0 was set to " + wanted + " sectors, but its read-back cannot be used: " + after.boundary.problem + ".");
  }
  if (after.boundary.layer0Sectors != layer0Sectors) {
    return Result(LayerZeroOutcome::readBackDiffers, after.boundary.layer0Sectors,
                  "Layer 0 was set to " + wanted + " sectors, but the drive reports " +
                      std::to_string(after.boundary.layer0Sectors) + ".");
  }
  return Result(LayerZeroOutcome::done, layer0Sectors, "Layer 0 is set to " + wanted + " sectors.");
}

LayerZeroResult SetLayerZeroCapacity(const std::u16string& devicePath, std::uint32_t layer0Sectors) {
  platform::Handle device = platform::kInvalidHandle;
  const platform::ErrorCode opened = platform::OpenScsiDevice(devicePath, &device);
  // Two open errors get results of their own: no pass-through on this system, and a path that is
  // not a SCSI drive. These returns have no device to close.
  if (opened == platform::kErrorNotSupported) {
    return Result(LayerZeroOutcome::notAvailable, 0,
                  "This system offers no SCSI pass-through, so the layer break cannot be set here.");
  }
  if (opened == platform::kErrorInvalidFunction) {
    return Result(LayerZeroOutcome::refused, 0, "The path names no drive that takes SCSI commands.");
  }
  if (opened != platform::kSuccess) {
    return Result(LayerZeroOutcome::failed, 0, "The drive cannot be opened: " + ErrorText(opened) + ".");
  }
  // The handle is copied into the lambda, which is valid only until CloseScsiDevice below; don't
  // keep it beyond this function.
  const ScsiExchange exchange = [device](const platform::ScsiCommand& command, platform::ScsiReply* reply) {
    return platform::SendScsiCommand(device, command, reply);
  };
  // Held in a variable so the device is closed on every outcome, failed ones included, before
  // returning.
  LayerZeroResult result = SetLayerZeroCapacityWith(exchange, layer0Sectors);
  platform::CloseScsiDevice(device);
  return result;
}

}  // namespace quarn::burn
