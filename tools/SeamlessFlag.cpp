#include "tools/SeamlessFlag.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "quarn/burner/IDataStream.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

namespace {

using quarn::burner::IDataFile;

// The bytes of one modified file; destroyed with the last node that reads it.
class BytesStream final : public quarn::burner::IDataStream {
 public:
  explicit BytesStream(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Open(void*) override {
    position_ = 0;
    return true;
  }
  std::int32_t Read(void* buffer, std::int32_t count, void*) override {
    if (count < 0) return -1;
    const std::size_t n = std::min(static_cast<std::size_t>(count), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::int32_t>(n);
  }
  void Close(void*) override {}
  std::int64_t GetSize(void*) override { return static_cast<std::int64_t>(bytes_.size()); }
  bool Seek(std::int64_t position, void*) override {
    if (position < 0 || static_cast<std::uint64_t>(position) > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  void Release() override {
    if (DecrementRef() == 0) delete this;
  }

 private:
  ~BytesStream() override = default;
  std::string bytes_;
  std::size_t position_ = 0;
};

// The whole contents of a file node (its file on disk, or its stream); false when they cannot be read.
bool ReadNode(IDataFile* node, std::string* bytes) {
  if (node->GetSourceKind() == quarn::burner::kSourceKindFile) {
    std::ifstream in(std::filesystem::u8path(node->GetSourcePath()), std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }
  quarn::burner::IDataStream* stream = node->GetStream();
  if (node->GetSourceKind() != quarn::burner::kSourceKindStream || stream == nullptr) return false;
  void* context = node->GetStreamContext();
  if (!stream->Open(context)) return false;
  bytes->clear();
  char buffer[65536];
  std::int32_t n = 0;
  while ((n = stream->Read(buffer, sizeof buffer, context)) > 0) bytes->append(buffer, static_cast<std::size_t>(n));
  stream->Close(context);
  return n == 0;
}

}  // namespace

FlagOutcome ClearSeamlessFlag(IDataFile* root, int titleSet, std::int64_t categoryByte, std::string* why) {
  char base[16];
  std::snprintf(base, sizeof base, "VTS_%02d_0", titleSet);
  const std::string names[2] = {std::string(base) + ".IFO", std::string(base) + ".BUP"};
  quarn::Ref<IDataFile> nodes[2];
  std::string bytes[2];
  for (int i = 0; i < 2; ++i) {
    nodes[i] = quarn::Ref<IDataFile>::Adopt(root->FindByPath(("/VIDEO_TS/" + names[i]).c_str(), 0));
    if (!nodes[i] || !ReadNode(nodes[i].get(), &bytes[i])) {
      *why = names[i] + " cannot be read";
      return FlagOutcome::Failed;
    }
    if (categoryByte < 0 || static_cast<std::uint64_t>(categoryByte) >= bytes[i].size()) {
      *why = names[i] + " is too short to hold the cell's category at byte " + std::to_string(categoryByte);
      return FlagOutcome::Failed;
    }
  }
  const auto at = static_cast<std::size_t>(categoryByte);
  if (bytes[0][at] != bytes[1][at]) {
    *why = names[1] + " differs from " + names[0] + " at byte " + std::to_string(categoryByte) +
           ", the break cell's category";
    return FlagOutcome::Failed;
  }
  const auto seamless = static_cast<char>(quarn::burner::kCellCategorySeamlessBit);
  if ((bytes[0][at] & seamless) == 0) return FlagOutcome::AlreadyClear;
  for (int i = 0; i < 2; ++i) {
    bytes[i][at] = static_cast<char>(bytes[i][at] & ~seamless);
    auto* stream = new BytesStream(std::move(bytes[i]));
    stream->AddRef();
    nodes[i]->SetStream(stream, nullptr);
    stream->Release();
    nodes[i]->SetSourceKind(quarn::burner::kSourceKindStream);
  }
  return FlagOutcome::Cleared;
}

}  // namespace videodvd_tool
