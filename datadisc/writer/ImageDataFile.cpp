// The image writer over a tree of data-disc nodes: the nodes are read once into
// the writer's own tree (names, kinds, sizes, sources, and for this library's
// nodes what their load saw and the bytes recorded for them), then that tree
// is written. Stream-backed nodes keep a reference on their stream for as long as
// the writing lasts.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "datadisc/tree/DataFile.h"
#include "datadisc/writer/ImageFailure.h"
#include "datadisc/writer/ImageWriter.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::datadisc {

namespace {

// A node's IDataStream, with the node's context, as the writer's stream.
class DataStreamSource : public ImageStream {
 public:
  DataStreamSource(burner::IDataStream* stream, void* context)
      : stream_(Ref<burner::IDataStream>::Share(stream)), context_(context) {}
  bool Open() override { return stream_->Open(context_); }
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int32_t chunk = count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
    return stream_->Read(buffer, chunk, context_);
  }
  void Close() override { stream_->Close(context_); }

 private:
  Ref<burner::IDataStream> stream_;
  void* context_;
};

ImageNode Convert(burner::IDataFile* node, const std::string& path, int depth);

ImageNode ConvertNode(burner::IDataFile* node, const std::string& path, int depth) {
  // Far deeper than any disc needs; keeps a hostile tree from exhausting the stack.
  if (depth > 1000) throw failure::TreeTooDeep(path);
  const std::string name = node->GetName() != nullptr ? node->GetName() : "";
  if (node->IsFolder()) {
    ImageNode folder = ImageNode::Folder(name);
    burner::IDataFileList* children = node->GetChildren();
    const std::int32_t count = children != nullptr ? children->Count() : 0;
    // Exactly as many as the folder holds: a tree of many files is held in this form while the image is written.
    folder.children.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
      Ref<burner::IDataFile> child = Ref<burner::IDataFile>::Adopt(children->GetAt(i));
      if (!child) continue;
      const std::string childName = child->GetName() != nullptr ? child->GetName() : "";
      folder.children.push_back(Convert(child.get(), path + "/" + childName, depth + 1));
    }
    return folder;
  }
  const std::int32_t kind = node->GetSourceKind();
  const std::int64_t size = node->GetSize();
  if (kind == burner::kSourceKindFiller) {
    ImageNode filler;
    filler.kind = ImageNode::Kind::kFiller;
    filler.size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    return filler;
  }
  if (size < 0) throw failure::SizeUnreadable(path);
  if (kind == burner::kSourceKindFile) {
    const char* source = node->GetSourcePath();
    if (source == nullptr || *source == '\0') throw failure::NoSourcePath(path);
    ImageNode file = ImageNode::DiskFile(name, source, static_cast<std::uint64_t>(size));
    if (auto* ours = dynamic_cast<DataFile*>(node)) {
      if (const SourceState* loaded = ours->loadedSource()) file.loaded = *loaded;
      file.expectedBytes = ours->recordedBytes();
    }
    return file;
  }
  if (kind == burner::kSourceKindStream) {
    if (node->GetStream() == nullptr) throw failure::NoStream(path);
    return ImageNode::StreamFile(name, std::make_shared<DataStreamSource>(node->GetStream(), node->GetStreamContext()),
                                 static_cast<std::uint64_t>(size));
  }
  throw failure::UnwritableKind(path, kind);
}

ImageNode Convert(burner::IDataFile* node, const std::string& path, int depth) {
  ImageNode converted = ConvertNode(node, path, depth);
  const std::int64_t modified = node->GetModificationTime();
  converted.modified = modified == burner::kNoModificationTime ? ImageNode::kNoTime : modified;
  return converted;
}

}  // namespace

bool ToImageTree(burner::IDataFile* root, ImageNode* tree, ImageResult* result) {
  if (result != nullptr) *result = ImageResult{};
  try {
    if (root == nullptr || !root->IsFolder()) throw failure::RootNotFolder();
    *tree = Convert(root, "", 0);
    return true;
  } catch (const ImageFailure& failure) {
    if (result != nullptr) {
      result->error = failure.code;
      result->message = failure.message;
    }
    return false;
  }
}

bool WriteDiscImage(burner::IDataFile* root, const ImageOptions& options, ImageResult* result) {
  ImageNode tree;
  return ToImageTree(root, &tree, result) && WriteDiscImage(tree, options, result);
}

bool PlanDiscImage(burner::IDataFile* root, const ImageOptions& options, ImageResult* result) {
  ImageNode tree;
  return ToImageTree(root, &tree, result) && PlanDiscImage(tree, options, result);
}

}  // namespace quarn::datadisc
