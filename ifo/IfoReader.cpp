#include "ifo/IfoReader.h"

#include "fileaccess/DVDFile.h"

static_assert(IfoReader::kReadBudgetFactor * IfoReader::kLargestLength + IfoReader::kReadBudgetSlack < INT32_MAX,
              "whatever the budget pays for fits one read");

IfoReader::IfoReader(DVDFileImpl& file) : file_(file) {
  const std::int64_t size = file.GetSize() > 0 ? file.GetSize() : 0;
  const std::int64_t length = size < kLargestLength ? size : kLargestLength;
  budget_ = kReadBudgetFactor * length + kReadBudgetSlack;
}

void IfoReader::Seek(std::uint64_t position) {
  // Positions are sector numbers times 2048 plus offsets: far below 2^63, but a
  // hostile value must not turn negative on its way to the source.
  if (position > static_cast<std::uint64_t>(INT64_MAX)) throw InvalidDVDIfoSizeException();
  Charge(kCallCost);
  ++seeks_;
  if (!file_.Seek(static_cast<std::int64_t>(position))) throw InvalidDVDIfoSizeException();
  position_ = static_cast<std::int64_t>(position);
}

void IfoReader::Read(void* buffer, std::int32_t count) {
  if (count <= 0) throw InvalidDVDIfoSizeException();
  Charge(static_cast<std::int64_t>(count) + kCallCost);
  ++readCalls_;
  const std::int32_t delivered = file_.Read(buffer, count);
  if (delivered < 0) throw InvalidDVDIfoSizeException(InvalidDVDIfoSizeException::Cause::ReadFailed);
  if (delivered != count) throw InvalidDVDIfoSizeException();
  bytesRead_ += delivered;
  position_ += delivered;
}

std::int32_t IfoReader::BulkLength(std::uint64_t count, std::size_t size) const {
  // Counts come from 32-bit fields and items are a few bytes: no overflow in 64 bits.
  const std::uint64_t bytes = count * size;
  const std::int64_t left = file_.GetSize() - position_;
  if (left < 0 || bytes > static_cast<std::uint64_t>(left)) throw InvalidDVDIfoSizeException();
  if (static_cast<std::int64_t>(bytes) > budget_ - spent_ - kCallCost)
    throw InvalidDVDIfoSizeException(InvalidDVDIfoSizeException::Cause::Budget);
  return static_cast<std::int32_t>(bytes);
}

void IfoReader::Charge(std::int64_t cost) {
  if (spent_ + cost > budget_) throw InvalidDVDIfoSizeException(InvalidDVDIfoSizeException::Cause::Budget);
  spent_ += cost;
}
