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
  bool Reads(burner::IDataStream* stream, void* context) const {
    return stream_.get() == stream && context_ == context;
  }
  burner::IDataStream* stream() const { return stream_.get(); }
  void* context() const { return context_; }

 private:
  Ref<burner::IDataStream> stream_;
  void* context_;
};

// The node without its children.
ImageNode ConvertNode(burner::IDataFile* node, const std::string& path, int depth) {
  // Far deeper than any disc needs; keeps a hostile tree from exhausting the stack.
  if (depth > 1000) throw failure::TreeTooDeep(path);
  const std::string name = node->GetName() != nullptr ? node->GetName() : "";
  if (node->IsFolder()) return ImageNode::Folder(name);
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

ImageNode ConvertShallow(burner::IDataFile* node, const std::string& path, int depth) {
  ImageNode converted = ConvertNode(node, path, depth);
  const std::int64_t modified = node->GetModificationTime();
  converted.modified = modified == burner::kNoModificationTime ? ImageNode::kNoTime : modified;
  return converted;
}

// Calls `visit(child, path)` for each child of `folder` that the list gives; false as soon as a visit is.
template <class Visit>
bool EachChild(burner::IDataFile* folder, const std::string& path, Visit visit) {
  burner::IDataFileList* children = folder->GetChildren();
  const std::int32_t count = children != nullptr ? children->Count() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Ref<burner::IDataFile> child = Ref<burner::IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    const std::string childName = child->GetName() != nullptr ? child->GetName() : "";
    if (!visit(child.get(), path + "/" + childName)) return false;
  }
  return true;
}

ImageNode Convert(burner::IDataFile* node, const std::string& path, int depth) {
  ImageNode converted = ConvertShallow(node, path, depth);
  if (converted.kind == ImageNode::Kind::kFolder) {
    // Exactly as many as the folder holds: a tree of many files is held in this form while the image is written.
    burner::IDataFileList* children = node->GetChildren();
    converted.children.reserve(static_cast<std::size_t>(std::max(children != nullptr ? children->Count() : 0, 0)));
    EachChild(node, path, [&](burner::IDataFile* child, const std::string& childPath) {
      converted.children.push_back(Convert(child, childPath, depth + 1));
      return true;
    });
  }
  return converted;
}

bool SameSource(const ImageNode& a, const ImageNode& b) {
  if (a.loaded.has_value() != b.loaded.has_value()) return false;
  if (a.loaded &&
      (a.loaded->identity != b.loaded->identity || a.loaded->size != b.loaded->size ||
       a.loaded->lastWriteTime != b.loaded->lastWriteTime || a.loaded->folderLength != b.loaded->folderLength))
    return false;
  if ((a.stream == nullptr) != (b.stream == nullptr)) return false;
  if (a.stream != nullptr) {
    // Each conversion wraps the node's stream anew: the same stream and context are the same source.
    const auto* x = dynamic_cast<const DataStreamSource*>(a.stream.get());
    const auto* y = dynamic_cast<const DataStreamSource*>(b.stream.get());
    if (x == nullptr || y == nullptr || !x->Reads(y->stream(), y->context())) return false;
  }
  return a.sourcePath == b.sourcePath && a.expectedBytes == b.expectedBytes;
}

bool SameNode(burner::IDataFile* node, const ImageNode& kept, const std::string& path, int depth) {
  ImageNode converted;
  try {
    converted = ConvertShallow(node, path, depth);
  } catch (const ImageFailure&) {
    return false;
  }
  if (converted.kind != kept.kind || converted.name != kept.name || converted.size != kept.size ||
      converted.modified != kept.modified || !SameSource(converted, kept))
    return false;
  if (kept.kind != ImageNode::Kind::kFolder) return true;
  std::size_t next = 0;
  return EachChild(node, path,
                   [&](burner::IDataFile* child, const std::string& childPath) {
                     return next < kept.children.size() && SameNode(child, kept.children[next++], childPath, depth + 1);
                   }) &&
         next == kept.children.size();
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

bool SameImageTree(burner::IDataFile* root, const ImageNode& tree) {
  return root != nullptr && root->IsFolder() && SameNode(root, tree, "", 0);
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
