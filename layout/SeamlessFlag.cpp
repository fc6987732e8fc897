// Clearing the seamless flag of the layer-break cell in the result tree: the
// title set's information file and its backup become stream nodes over
// modified copies of their bytes, so that the folder is never changed.
#include <algorithm>
#include <cstring>
#include <string>

#include "fileaccess/DVDFile.h"
#include "io/StringUtil.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/ReferenceCounted.h"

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

// The whole contents of a file node (the bytes the layout read of its file
// on disk, or else the file itself, or its stream); false when they cannot be
// read. Modified copies of other bytes than those laid out would move the files.
bool ReadNode(IDataFile* node, std::string* bytes) {
  DVDFileImpl file;
  if (!file.OpenDataFileWhole(node, 0)) return false;
  bytes->clear();
  char buffer[65536];
  std::int32_t n = 0;
  while ((n = file.Read(buffer, sizeof buffer)) > 0) bytes->append(buffer, static_cast<std::size_t>(n));
  return n == 0;
}

}  // namespace

namespace quarn::burner {

bool ClearLayerBreakSeamlessFlag(IDataFile* root, std::int32_t titleSet, std::int64_t categoryByte,
                                 SeamlessFlagResult* result) {
  if (root == nullptr || result == nullptr) return false;
  *result = SeamlessFlagResult{};
  const auto fail = [result](SeamlessFlagFailure failure, std::int32_t file) {
    result->outcome = kSeamlessFlagFailed;
    result->failure = failure;
    result->file = file;
    return true;
  };
  quarn::Ref<IDataFile> nodes[2];
  std::string bytes[2];
  for (std::int32_t i = 0; i < 2; ++i) {
    const std::u16string path =
        quarn::Format(i == 0 ? u"/VIDEO_TS/VTS_%02i_0.IFO" : u"/VIDEO_TS/VTS_%02i_0.BUP", static_cast<int>(titleSet));
    nodes[i] = quarn::Ref<IDataFile>::Adopt(FindDataFile(root, path.c_str()));
    if (!nodes[i] || !ReadNode(nodes[i].get(), &bytes[i])) return fail(kSeamlessFlagUnreadable, i);
    if (categoryByte < 0 || static_cast<std::uint64_t>(categoryByte) >= bytes[i].size())
      return fail(kSeamlessFlagTooShort, i);
  }
  const auto at = static_cast<std::size_t>(categoryByte);
  if (bytes[0][at] != bytes[1][at]) return fail(kSeamlessFlagCopiesDiffer, 1);
  const auto seamless = static_cast<char>(kCellCategorySeamlessBit);
  if ((bytes[0][at] & seamless) == 0) {
    result->outcome = kSeamlessFlagAlreadyClear;
    return true;
  }
  for (std::int32_t i = 0; i < 2; ++i) {
    bytes[i][at] = static_cast<char>(bytes[i][at] & ~seamless);
    auto* stream = new BytesStream(std::move(bytes[i]));
    stream->AddRef();
    nodes[i]->SetStream(stream, nullptr);
    stream->Release();
    nodes[i]->SetSourceKind(kSourceKindStream);
  }
  result->outcome = kSeamlessFlagCleared;
  return true;
}

}  // namespace quarn::burner
