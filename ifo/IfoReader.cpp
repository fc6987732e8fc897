#include "ifo/IfoReader.h"

#include "fileaccess/DVDFile.h"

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
}

void IfoReader::Read(void* buffer, std::int32_t count) {
  if (count <= 0) throw InvalidDVDIfoSizeException();
  Charge(static_cast<std::int64_t>(count) + kCallCost);
  ++readCalls_;
  const std::int32_t delivered = file_.Read(buffer, count);
  if (delivered < 0) throw InvalidDVDIfoSizeException(InvalidDVDIfoSizeException::Cause::ReadFailed);
  if (delivered != count) throw InvalidDVDIfoSizeException();
  bytesRead_ += delivered;
}

void IfoReader::Charge(std::int64_t cost) {
  if (spent_ + cost > budget_) throw InvalidDVDIfoSizeException(InvalidDVDIfoSizeException::Cause::Budget);
  spent_ += cost;
}
