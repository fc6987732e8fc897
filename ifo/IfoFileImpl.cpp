#include "ifo/IfoFileImpl.h"

#include "fileaccess/DVDFile.h"
#include "ifo/IfoException.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/IDataFile.h"

IfoFileImpl::IfoFileImpl() = default;

IfoFileImpl::~IfoFileImpl() { IfoFileImpl::Close(); }

bool IfoFileImpl::Open(quarn::burner::IDataFile* folder, const char16_t* path) {
  // The look-up's reference is given back on the way out; the tree keeps the node alive.
  const quarn::Ref<quarn::burner::IDataFile> node =
      quarn::Ref<quarn::burner::IDataFile>::Adopt(FindDataFile(folder, path));
  if (!node) return false;
  return OpenDataFile(node.get());
}

bool IfoFileImpl::OpenDataFile(quarn::burner::IDataFile* file) {
  // Callers open closed readers; closing first keeps an earlier opening's flags
  // and record from surviving a misuse.
  if (IsOpen()) Close();
  file_ = std::make_unique<DVDFileImpl>();
  // The bytes parsed here are the bytes the disc is written with.
  if (!file_->OpenDataFileWhole(file, IfoReader::kLargestLength)) {
    Close();
    return false;
  }
  Parse();
  return true;
}

void IfoFileImpl::Close() {
  sizeError_ = false;
  sizeCause_ = InvalidDVDIfoSizeException::Cause::Short;
  readErrorCode_ = 0;
  valueError_ = false;
  parseCost_ = IfoParseCost();
  if (file_) {
    file_->Close();
    file_.reset();
  }
}

bool IfoFileImpl::IsValid() const { return !sizeError_ && !valueError_; }
bool IfoFileImpl::IsOpen() const { return file_ != nullptr; }
bool IfoFileImpl::HasSizeError() const { return sizeError_; }
bool IfoFileImpl::HasValueError() const { return valueError_; }
std::int32_t IfoFileImpl::GetSizeInSectors() const { return file_ ? file_->GetSizeInSectors() : -1; }
std::int64_t IfoFileImpl::GetSize() const { return file_ ? file_->GetSize() : -1; }
quarn::burner::IDataFile* IfoFileImpl::GetDataFile() const { return file_ ? file_->GetDataFile() : nullptr; }
const std::uint8_t* IfoFileImpl::GetBytes() const { return file_ ? file_->GetBytes() : nullptr; }

std::int32_t IfoFileImpl::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  // Through the read-ahead of the parse: an information file is read in a few
  // blocks, which the parse has mostly read already.
  if (!file_ || position < 0 || count < 0 || !file_->Seek(position)) return -1;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t got = file_->Read(bytes + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool IfoFileImpl::ReadAside(const std::function<void(IfoReader&)>& readTables) {
  if (!file_) return false;
  IfoReader in(*file_);
  try {
    readTables(in);
    return true;
  } catch (const InvalidDVDIfoValueException&) {
  } catch (const InvalidDVDIfoSizeException&) {
  }
  return false;
}

bool IfoFileImpl::ReadTables(const std::function<void(IfoReader&)>& readTables) {
  IfoReader in(*file_);
  bool complete = false;
  try {
    readTables(in);
    complete = true;
  } catch (const InvalidDVDIfoValueException&) {
    valueError_ = true;
  } catch (const InvalidDVDIfoSizeException& failure) {
    sizeError_ = true;
    sizeCause_ = failure.cause();
    readErrorCode_ = failure.cause() == InvalidDVDIfoSizeException::Cause::ReadFailed ? file_->GetLastReadError() : 0;
  }
  parseCost_ = IfoParseCost{in.budget(), in.spent(), in.readCalls(), in.bytesRead(), in.seeks()};
  return complete;
}
