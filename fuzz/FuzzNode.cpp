#include "fuzz/FuzzNode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "quarn/burner/Library.h"

namespace {

// The fuzzer's bytes; refuses seeks past the end, as a data-disc stream may.
class FuzzStream : public quarn::burner::IDataStream {
 public:
  FuzzStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<std::int64_t>(size)) {}
  bool Open(void*) override {
    position_ = 0;
    return true;
  }
  std::int32_t Read(void* buffer, std::int32_t count, void*) override {
    if (count < 0) return -1;
    const std::int64_t n = std::min<std::int64_t>(count, size_ - position_);
    if (n > 0) std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
    position_ += std::max<std::int64_t>(n, 0);
    return static_cast<std::int32_t>(std::max<std::int64_t>(n, 0));
  }
  void Close(void*) override {}
  std::int64_t GetSize(void*) override { return size_; }
  bool Seek(std::int64_t position, void*) override {
    if (position < 0 || position > size_) return false;
    position_ = position;
    return true;
  }
  void Release() override {
    if (DecrementRef() == 0) delete this;
  }

 private:
  const std::uint8_t* data_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

}  // namespace

FuzzNode::FuzzNode(const std::uint8_t* data, std::size_t size)
    : node_(quarn::Ref<quarn::burner::IDataFile>::Adopt(quarn::burner::Library::CreateDataFile())) {
  node_->SetName("FUZZ.IFO");
  node_->SetSourceKind(quarn::burner::kSourceKindStream);
  node_->SetStream(new FuzzStream(data, size), nullptr);
}

void FuzzRequire(bool holds) {
  if (!holds) std::abort();
}
