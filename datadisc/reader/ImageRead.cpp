#include "datadisc/reader/ImageRead.h"

#include <algorithm>
#include <cstring>

#include "datadisc/format/Bytes.h"
#include "datadisc/tree/SystemError.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

using burner::kSectorSize;

MetadataReader::MetadataReader(ImageSource& source, ReadFindings& findings)
    : source_(source),
      findings_(findings),
      imageSectors_(source.size() / kSectorSize),
      budget_(kMetadataBudgetBase + static_cast<std::uint64_t>(source.size())) {}

bool MetadataReader::Charge(std::uint64_t bytes) {
  if (spent_) return false;
  if (bytes > budget_ - charged_) {
    spent_ = true;
    findings_.Add("read-budget", "", -1, static_cast<std::int64_t>(budget_), static_cast<std::int64_t>(charged_));
    return false;
  }
  charged_ += bytes;
  return true;
}

bool MetadataReader::CountEntry() {
  if (entriesFull_) return false;
  if (++entries_ > kMaxEntries) {
    entriesFull_ = true;
    findings_.Add("entry-limit", "", -1, static_cast<std::int64_t>(kMaxEntries), -1);
    return false;
  }
  return true;
}

const std::uint8_t* MetadataReader::Chunk(std::int64_t index) {
  auto found = chunks_.find(index);
  if (found != chunks_.end()) return found->second.data();
  const std::int64_t first = index * kChunkSectors;
  const std::int64_t sectors = std::min<std::int64_t>(kChunkSectors, imageSectors_ - first);
  if (sectors <= 0) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sectors) * kSectorSize);
  if (!source_.ReadAt(first * kSectorSize, bytes.data(), bytes.size())) {
    if (source_.readError() == platform::kSuccess) return nullptr;
    // One bad sector should not hide its neighbours: each is read alone, and
    // those that fail stay zeros here, remembered with the system's code.
    for (std::int64_t i = 0; i < sectors; ++i) {
      std::uint8_t* sector = bytes.data() + static_cast<std::size_t>(i) * kSectorSize;
      if (source_.ReadAt((first + i) * kSectorSize, sector, kSectorSize)) continue;
      std::memset(sector, 0, kSectorSize);
      failed_[first + i] = source_.readError() != platform::kSuccess ? source_.readError() : platform::kErrorHandleEof;
    }
  }
  bytes.resize(static_cast<std::size_t>(kChunkSectors) * kSectorSize, 0);
  if (order_.size() >= kChunks) {
    chunks_.erase(order_.front());
    order_.erase(order_.begin());
  }
  order_.push_back(index);
  return chunks_.emplace(index, std::move(bytes)).first->second.data();
}

bool MetadataReader::Read(std::int64_t sector, std::uint32_t count, std::uint8_t* out) {
  if (sector < 0 || sector > imageSectors_ || count > imageSectors_ - sector) return false;
  if (!Charge(static_cast<std::uint64_t>(count) * kSectorSize)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int64_t at = sector + i;
    if (unreadable_.count(at) != 0) return false;
    const std::uint8_t* chunk = Chunk(at / kChunkSectors);
    if (chunk == nullptr) return false;
    const auto failed = failed_.find(at);
    if (failed != failed_.end()) {
      unreadable_.emplace(at, failed->second);
      if (firstUnreadable_ < 0) {
        firstUnreadable_ = at;
        firstReadError_ = failed->second;
      }
      findings_.Add("read-error", "", at, -1, at, SystemReason(failed->second));
      return false;
    }
    std::memcpy(out + static_cast<std::size_t>(i) * kSectorSize,
                chunk + static_cast<std::size_t>(at % kChunkSectors) * kSectorSize, kSectorSize);
  }
  return true;
}

namespace {

bool InRange(const CivilTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 && t.second <= 60;
}

}  // namespace

bool UdfTime(const std::uint8_t* timestamp, std::int64_t* seconds) {
  const std::uint16_t typeAndZone = Get16LE(timestamp);
  // ECMA-167 1/7.3.1: the offset is a signed 12-bit count of minutes, -2047 when none is given.
  std::int32_t offset = typeAndZone & 0x0FFF;
  if (offset >= 0x800) offset -= 0x1000;
  if (offset == -2047) offset = 0;
  const CivilTime t{Get16LE(timestamp + 2), timestamp[4], timestamp[5], timestamp[6], timestamp[7], timestamp[8]};
  if (t.year == 0 || !InRange(t)) return false;
  *seconds = FromCivil(t) - static_cast<std::int64_t>(offset) * 60;
  return true;
}

bool IsoRecordTime(const std::uint8_t* recorded, std::int64_t* seconds) {
  // ISO 9660 9.1.5: years since 1900, then the offset from UTC in 15-minute steps.
  const CivilTime t{1900 + recorded[0], recorded[1], recorded[2], recorded[3], recorded[4], recorded[5]};
  if (!InRange(t)) return false;
  const auto offset = static_cast<std::int8_t>(recorded[6]);
  *seconds = FromCivil(t) - static_cast<std::int64_t>(offset) * 15 * 60;
  return true;
}

}  // namespace quarn::datadisc
