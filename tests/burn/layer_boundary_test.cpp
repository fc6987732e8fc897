#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "burn/LayerBoundary.h"
#include "support/TempDir.h"

using namespace quarn::burn;
using quarn::platform::ErrorCode;
using quarn::platform::ScsiCommand;
using quarn::platform::ScsiDirection;
using quarn::platform::ScsiReply;

namespace {

using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// The bytes of a layer boundary structure, written out field by field.
Bytes Structure(std::uint16_t dataLength, std::uint8_t initByte, std::uint32_t capacity) {
  return {static_cast<std::uint8_t>(dataLength >> 8),
          static_cast<std::uint8_t>(dataLength),
          0,
          0,
          initByte,
          0,
          0,
          0,
          static_cast<std::uint8_t>(capacity >> 24),
          static_cast<std::uint8_t>(capacity >> 16),
          static_cast<std::uint8_t>(capacity >> 8),
          static_cast<std::uint8_t>(capacity)};
}

// ---------------------------------------------------------------------------
// Command bytes.

TEST(LayerBoundaryBytes, ReadCommandAsksForFormat20hOfLayer0) {
  struct Case {
    std::uint16_t allocation;
    Bytes cdb;
  };
  // opcode, media type, address (4), layer, format, allocation length (2), AGID, control
  const Case cases[] = {
      {12, {0xAD, 0, 0, 0, 0, 0, 0, 0x20, 0x00, 0x0C, 0, 0}},
      {0x1234, {0xAD, 0, 0, 0, 0, 0, 0, 0x20, 0x12, 0x34, 0, 0}},
      {0xFFFF, {0xAD, 0, 0, 0, 0, 0, 0, 0x20, 0xFF, 0xFF, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToBytes(ReadLayerBoundaryCdb(c.allocation)), c.cdb) << c.allocation;
  EXPECT_EQ(ToBytes(ReadLayerBoundaryCdb()), cases[0].cdb);
}

TEST(LayerBoundaryBytes, SendCommandCarriesTwelveBytesOfFormat20h) {
  // opcode, media type, reserved (5), format, parameter list length (2), reserved, control
  EXPECT_EQ(ToBytes(SendLayerBoundaryCdb()), (Bytes{0xBF, 0, 0, 0, 0, 0, 0, 0x20, 0x00, 0x0C, 0, 0}));
}

TEST(LayerBoundaryBytes, ParameterListIsHeaderAndBigEndianCapacity) {
  struct Case {
    std::uint32_t sectors;
    Bytes list;
  };
  const Case cases[] = {
      {2086912, Structure(10, 0, 2086912)},
      {2086912, {0, 10, 0, 0, 0, 0, 0, 0, 0x00, 0x1F, 0xD8, 0x00}},
      {0x12345670, {0, 10, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x70}},
      {16, {0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToBytes(LayerBoundaryParameters(c.sectors)), c.list) << c.sectors;
}

// ---------------------------------------------------------------------------
// Answers.

TEST(LayerBoundaryAnswer, ReadsInitStatusAndCapacityAndRefusesOtherShapes) {
  struct Case {
    const char* name;
    Bytes answer;
    bool valid;
    bool fixed;
    std::uint32_t sectors;
    const char* problem;
  };
  Bytes longer = Structure(10, 0x80, 2000000);
  longer.push_back(0xEE);
  const Case cases[] = {
      {"blank", Structure(10, 0x00, 2086912), true, false, 2086912, ""},
      {"fixed", Structure(10, 0x80, 1913760), true, true, 1913760, ""},
      {"other bits of byte 4", Structure(10, 0x7F, 2086912), true, false, 2086912, ""},
      {"more bytes than asked", longer, true, true, 2000000, ""},
      {"empty", {}, false, false, 0, "the answer holds 0 bytes, not the 12 of a layer boundary"},
      {"header only", {0, 10, 0, 0}, false, false, 0, "the answer holds 4 bytes, not the 12 of a layer boundary"},
      {"one byte short", Bytes(11, 0), false, false, 0, "the answer holds 11 bytes, not the 12 of a layer boundary"},
      {"short data length", Structure(8, 0, 2086912), false, false, 0,
       "the answer gives a data length of 8 bytes, not the 10 of a layer boundary"},
      {"long data length", Structure(14, 0, 2086912), false, false, 0,
       "the answer gives a data length of 14 bytes, not the 10 of a layer boundary"},
      {"no data length", Structure(0, 0, 2086912), false, false, 0,
       "the answer gives a data length of 0 bytes, not the 10 of a layer boundary"},
      {"all ones", Bytes(12, 0xFF), false, false, 0,
       "the answer gives a data length of 65535 bytes, not the 10 of a layer boundary"},
  };
  for (const Case& c : cases) {
    const LayerBoundary b = ParseLayerBoundary(c.answer.data(), static_cast<std::uint32_t>(c.answer.size()));
    EXPECT_EQ(b.valid, c.valid) << c.name;
    EXPECT_EQ(b.fixed, c.fixed) << c.name;
    EXPECT_EQ(b.layer0Sectors, c.sectors) << c.name;
    EXPECT_EQ(b.problem, c.problem) << c.name;
  }
  EXPECT_FALSE(ParseLayerBoundary(nullptr, 12).valid);
}

TEST(LayerBoundaryAnswer, WantedCapacityIsWholeBlocksWithinLayer0) {
  struct Case {
    std::uint32_t wanted;
    std::uint32_t capacity;
    const char* problem;
  };
  const Case cases[] = {
      {1913760, 2086912, ""},
      {2086912, 2086912, ""},
      {16, 2086912, ""},
      {0, 2086912, "layer 0 cannot hold no sectors"},
      {1913761, 2086912, "layer 0 cannot hold 1913761 sectors: its data zone is made of whole 16-sector blocks"},
      {1913768, 2086912, "layer 0 cannot hold 1913768 sectors: its data zone is made of whole 16-sector blocks"},
      {2086928, 2086912, "layer 0 cannot hold 2086928 sectors: the disc's layer 0 holds 2086912"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckLayerZeroCapacity(c.wanted, c.capacity), c.problem) << c.wanted;
}

TEST(LayerBoundaryAnswer, SenseDataIsNamedByKeyAndCodes) {
  struct Case {
    const char* name;
    std::uint8_t status;
    Bytes sense;
    const char* text;
  };
  Bytes fixedFormat(18, 0);
  fixedFormat[0] = 0x70;
  fixedFormat[2] = 0x05;
  fixedFormat[12] = 0x24;
  fixedFormat[13] = 0x00;
  Bytes deferred = fixedFormat;
  deferred[0] = 0xF1;  // valid bit set, deferred error
  deferred[2] = 0x63;  // ILI and EOM bits beside key 3
  const Case cases[] = {
      {"fixed", 2, fixedFormat, "status 02h, sense key 05h, ASC 24h, ASCQ 00h"},
      {"deferred", 2, deferred, "status 02h, sense key 03h, ASC 24h, ASCQ 00h"},
      {"descriptor", 2, {0x72, 0x02, 0x3A, 0x01, 0, 0, 0, 0}, "status 02h, sense key 02h, ASC 3Ah, ASCQ 01h"},
      {"none", 0x18, {}, "status 18h"},
      {"fixed cut short", 2, Bytes(fixedFormat.begin(), fixedFormat.begin() + 13), "status 02h"},
      {"unknown format", 2, {0x7F, 0x05, 0x24, 0x00}, "status 02h"},
  };
  for (const Case& c : cases) {
    ScsiReply reply;
    reply.status = c.status;
    std::copy(c.sense.begin(), c.sense.end(), reply.sense);
    reply.senseLength = static_cast<std::uint32_t>(c.sense.size());
    EXPECT_EQ(DescribeSense(reply), c.text) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The exchange with a drive, through a drive of this test: it keeps a layer
// boundary as a DVD+R DL in a drive does and records every command it is sent.

struct FakeDrive {
  std::uint32_t capacity = 2086912;
  bool fixed = false;
  // Set to make the drive misbehave.
  ErrorCode readError = quarn::platform::kSuccess;
  std::uint8_t readStatus = 0;
  std::uint8_t sendStatus = 0;
  std::uint32_t answerBytes = 12;       // what a read hands back
  std::uint16_t answerDataLength = 10;  // what its header says
  std::uint32_t keepAfterSend = 0;      // when not 0: the capacity the drive keeps, whatever was sent
  std::vector<Bytes> cdbs;
  std::vector<ScsiDirection> directions;
  std::vector<Bytes> sent;

  ErrorCode operator()(const ScsiCommand& command, ScsiReply* reply) {
    cdbs.emplace_back(command.cdb, command.cdb + command.cdbLength);
    directions.push_back(command.direction);
    *reply = ScsiReply{};
    if (command.cdb[0] == kReadDiscStructure) {
      if (readError != quarn::platform::kSuccess) return readError;
      if (readStatus != 0) return CheckCondition(readStatus, reply);
      const Bytes answer = Structure(answerDataLength, fixed ? 0x80 : 0, capacity);
      const std::uint32_t n = std::min<std::uint32_t>(answerBytes, command.dataLength);
      std::memcpy(command.data, answer.data(), std::min<std::size_t>(n, answer.size()));
      reply->transferred = n;
      return quarn::platform::kSuccess;
    }
    if (command.cdb[0] == kSendDiscStructure) {
      sent.emplace_back(command.data, command.data + command.dataLength);
      if (sendStatus != 0) return CheckCondition(sendStatus, reply);
      const Bytes& list = sent.back();
      capacity = keepAfterSend != 0
                     ? keepAfterSend
                     : static_cast<std::uint32_t>(list[8]) << 24 | static_cast<std::uint32_t>(list[9]) << 16 |
                           static_cast<std::uint32_t>(list[10]) << 8 | list[11];
      reply->transferred = command.dataLength;
      return quarn::platform::kSuccess;
    }
    return quarn::platform::kErrorInvalidFunction;
  }

  static ErrorCode CheckCondition(std::uint8_t asc, ScsiReply* reply) {
    reply->status = 2;
    reply->sense[0] = 0x70;
    reply->sense[2] = 0x05;
    reply->sense[12] = asc;
    reply->senseLength = 18;
    return quarn::platform::kSuccess;
  }
};

LayerZeroResult SetOn(FakeDrive* drive, std::uint32_t wanted) {
  return SetLayerZeroCapacityWith([drive](const ScsiCommand& c, ScsiReply* r) { return (*drive)(c, r); }, wanted);
}

TEST(LayerBoundaryExchange, EachOutcomeWithWhatReachedTheDrive) {
  const Bytes read = ToBytes(ReadLayerBoundaryCdb());
  const Bytes send = ToBytes(SendLayerBoundaryCdb());
  struct Case {
    const char* name;
    void (*set)(FakeDrive*);
    std::uint32_t wanted;
    LayerZeroOutcome outcome;
    std::uint32_t reported;
    std::vector<Bytes> cdbs;
    const char* message;
  };
  const Case cases[] = {
      {"blank disc",
       [](FakeDrive*) {},
       1913760,
       LayerZeroOutcome::done,
       1913760,
       {read, send, read},
       "Layer 0 is set to 1913760 sectors."},
      {"blank disc, the whole layer",
       [](FakeDrive*) {},
       2086912,
       LayerZeroOutcome::done,
       2086912,
       {read, send, read},
       "Layer 0 is set to 2086912 sectors."},
      {"fixed as wanted",
       [](FakeDrive* d) { d->fixed = true, d->capacity = 1913760; },
       1913760,
       LayerZeroOutcome::done,
       1913760,
       {read},
       "The disc's layer 0 is fixed at 1913760 sectors already, as wanted."},
      {"fixed elsewhere",
       [](FakeDrive* d) { d->fixed = true; },
       1913760,
       LayerZeroOutcome::alreadyFixed,
       2086912,
       {read},
       "The disc's layer 0 is fixed at 2086912 sectors already, not the 1913760 wanted; nothing was sent to the "
       "drive."},
      {"off a block",
       [](FakeDrive*) {},
       1913761,
       LayerZeroOutcome::refused,
       2086912,
       {read},
       "The layer break cannot be set: layer 0 cannot hold 1913761 sectors: its data zone is made of whole "
       "16-sector blocks; nothing was sent to the drive."},
      {"more than layer 0",
       [](FakeDrive* d) { d->capacity = 1913760; },
       1913776,
       LayerZeroOutcome::refused,
       1913760,
       {read},
       "The layer break cannot be set: layer 0 cannot hold 1913776 sectors: the disc's layer 0 holds 1913760; "
       "nothing was sent to the drive."},
      {"short answer",
       [](FakeDrive* d) { d->answerBytes = 8; },
       1913760,
       LayerZeroOutcome::refused,
       0,
       {read},
       "The drive's layer boundary cannot be used: the answer holds 8 bytes, not the 12 of a layer boundary; "
       "nothing was sent to it."},
      {"odd data length",
       [](FakeDrive* d) { d->answerDataLength = 6; },
       1913760,
       LayerZeroOutcome::refused,
       0,
       {read},
       "The drive's layer boundary cannot be used: the answer gives a data length of 6 bytes, not the 10 of a "
       "layer boundary; nothing was sent to it."},
      {"no layer boundary",
       [](FakeDrive* d) { d->readStatus = 0x24; },
       1913760,
       LayerZeroOutcome::failed,
       0,
       {read},
       "The drive refused READ DISC STRUCTURE (status 02h, sense key 05h, ASC 24h, ASCQ 00h); a disc other than "
       "a DVD+R DL has no layer boundary."},
      {"read not delivered",
       [](FakeDrive* d) { d->readError = quarn::platform::kErrorSemTimeout; },
       1913760,
       LayerZeroOutcome::failed,
       0,
       {read},
       nullptr},
      {"send refused",
       [](FakeDrive* d) { d->sendStatus = 0x26; },
       1913760,
       LayerZeroOutcome::failed,
       2086912,
       {read, send},
       "The drive refused SEND DISC STRUCTURE (status 02h, sense key 05h, ASC 26h, ASCQ 00h)."},
      {"read-back differs",
       [](FakeDrive* d) { d->keepAfterSend = 1913744; },
       1913760,
       LayerZeroOutcome::readBackDiffers,
       1913744,
       {read, send, read},
       "Layer 0 was set to 1913760 sectors, but the drive reports 1913744."},
  };
  for (const Case& c : cases) {
    FakeDrive drive;
    c.set(&drive);
    const LayerZeroResult result = SetOn(&drive, c.wanted);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.message;
    EXPECT_EQ(result.layer0Sectors, c.reported) << c.name;
    EXPECT_EQ(drive.cdbs, c.cdbs) << c.name;
    if (c.message != nullptr) {
      EXPECT_EQ(result.message, c.message) << c.name;
    } else {
      EXPECT_EQ(result.message.rfind("The drive did not take READ DISC STRUCTURE: ", 0), 0u) << result.message;
    }
    // Reads ask for data, sends give it, each the structure's 12 bytes.
    for (std::size_t i = 0; i < drive.cdbs.size(); ++i) {
      EXPECT_EQ(drive.directions[i],
                drive.cdbs[i][0] == kReadDiscStructure ? ScsiDirection::FromDevice : ScsiDirection::ToDevice)
          << c.name;
    }
    if (!drive.sent.empty()) {
      EXPECT_EQ(drive.sent.front(), ToBytes(LayerBoundaryParameters(c.wanted))) << c.name;
    }
  }
}

// ---------------------------------------------------------------------------
// A path that names no drive.

TEST(LayerBoundaryDevice, PathThatNamesNoDriveIsRefusedUntouched) {
  testsupport::TempDir dir;
  const std::string contents = "not a drive";
  const std::filesystem::path file = dir.WriteFile("disc.iso", contents);
  const std::filesystem::path folder = dir.MakeDir("folder");
  for (const std::filesystem::path& path : {file, folder}) {
    const LayerZeroResult result = SetLayerZeroCapacity(testsupport::Wide(path), 1913760);
#if defined(_WIN32)
    EXPECT_EQ(result.outcome, LayerZeroOutcome::notAvailable) << result.message;
    EXPECT_EQ(result.message, "This system offers no SCSI pass-through, so the layer break cannot be set here.");
#else
    EXPECT_EQ(result.outcome, LayerZeroOutcome::refused) << path << ": " << result.message;
    EXPECT_EQ(result.message, "The path names no drive that takes SCSI commands.");
#endif
  }
  std::ifstream in(file, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, contents);
}

}  // namespace
