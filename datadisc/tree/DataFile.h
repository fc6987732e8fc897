// The node and child list of this data-disc library.
//
// DataFile implements IDataFile: a reference-counted node whose child list
// keeps one reference per child and whose stream, if any, is kept by one
// reference too. Nodes of other implementations may be added to a DataFile's
// list; they are reached only through IDataFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datadisc/tree/SourceState.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/IDataStream.h"

namespace quarn::datadisc {

class DataFile;

class DataFileList final : public burner::IDataFileList {
 public:
  explicit DataFileList(burner::IDataFile* owner) : owner_(owner) {}
  ~DataFileList() override;
  DataFileList(const DataFileList&) = delete;
  DataFileList& operator=(const DataFileList&) = delete;

  bool Add(burner::IDataFile* node) override;
  burner::IDataFile* GetAt(std::int32_t index) override;
  std::int32_t Count() override;
  bool RemoveAt(std::int32_t index) override;

  // Appends `node` (with a new reference) without the cycle check of Add: for a
  // node that cannot hold the list's owner, such as one made just now.
  void Append(burner::IDataFile* node);

  // The children without new references, for walks inside this library.
  const std::vector<burner::IDataFile*>& entries() const { return entries_; }

  // The first child named `name`, compared exactly, without a new reference;
  // null when there is none. A long list of this library's nodes answers from
  // an index of its children by name, made by the first look-up and kept while
  // the list grows; a removal, or a new name for a node that some list of this
  // library holds, has the next look-up make it again. A list that holds a node
  // of another implementation is searched in order: such a node's name may
  // change unseen. A look-up may thus change the list's inner state, which the
  // list's contract (not thread-safe) allows.
  burner::IDataFile* Find(std::string_view name);

 private:
  // Folders of fewer children than this are searched in order: as fast as
  // hashing the name, and no index to keep.
  static constexpr std::size_t kIndexedFrom = 16;

  // Makes the index anew for the present children and names.
  void BuildIndex();
  // Adds the child at `position` unless an earlier child has its name.
  void IndexAt(std::size_t position);

  // Open addressing by the hash of the name: positions in entries_, -1 for a
  // free slot, in a power of two of slots at least twice the children.
  struct NameIndex {
    std::vector<std::int32_t> slots;
    std::uint64_t names = 0;  // the rename count (see DataFile::SetName) it was made at
  };

  burner::IDataFile* owner_;
  std::vector<burner::IDataFile*> entries_;  // one reference each
  std::uint32_t foreign_ = 0;                // children of another implementation
  // Null until a look-up makes it, and again after a change it does not
  // follow: every node has a list, and most lists are never searched.
  std::unique_ptr<NameIndex> index_;
};

class DataFile final : public burner::IDataFile {
 public:
  // A new node with a count of 0; the factory adds the caller's reference.
  DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  std::int32_t GetSourceKind() override { return sourceKind_; }
  void SetSourceKind(std::int32_t kind) override { sourceKind_ = kind; }
  bool IsFolder() override { return folder_; }
  void SetFolder(bool folder) override { folder_ = folder; }
  const char* GetSourcePath() override { return sourcePath_.c_str(); }
  const char* GetName() override { return name_.c_str(); }
  const std::string& name() const { return name_; }
  void SetSize(std::int64_t bytes) override;
  burner::IDataFile* CloneNode(std::int32_t flags) override;
  burner::IDataFile* FindByPath(const char* path, std::int32_t flags) override;
  burner::IDataFileList* GetChildren() override { return &children_; }
  DataFileList& children() { return children_; }
  void Release() override;

  burner::IDataStream* GetStream() override { return stream_; }
  void* GetStreamContext() override { return streamContext_; }
  void SetName(const char* utf8Name) override;
  // A path other than the node's drops what was known of the old one's file
  // (loadedSource, recordedBytes).
  void SetSourcePath(const char* utf8Path) override;
  void SetStream(burner::IDataStream* stream, void* context) override;
  std::int64_t GetSize() override;
  std::int64_t GetModificationTime() override { return modified_; }
  void SetModificationTime(std::int64_t secondsSince1970) override { modified_ = secondsSince1970; }

  // What the folder load saw of the node's file (SourceState.h); null for a
  // node the load did not make. CloneNode copies it.
  const SourceState* loadedSource() const { return loaded_ ? &loadedSource_ : nullptr; }
  void SetLoadedSource(const SourceState& state) {
    loadedSource_ = state;
    loaded_ = true;
  }
  // The bytes RecordSourceBytes (IDataFile.h) recorded for the node's file,
  // shared with its clones; null when none were.
  const std::shared_ptr<const std::vector<std::uint8_t>>& recordedBytes() const { return recordedBytes_; }
  void SetRecordedBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes) { recordedBytes_ = std::move(bytes); }

 private:
  friend class DataFileList;
  ~DataFile() override;

  std::int32_t sourceKind_ = burner::kSourceKindFile;
  // How many child lists of this library hold the node: a new name then
  // invalidates their indexes; a node that no list holds is named freely.
  std::int32_t listed_ = 0;
  bool folder_ = false;
  bool sizeSet_ = false;  // kind 0 reads the size from disk until SetSize is called
  std::string name_;
  std::string sourcePath_;
  burner::IDataStream* stream_ = nullptr;  // one reference
  void* streamContext_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t modified_ = burner::kNoModificationTime;
  bool loaded_ = false;
  SourceState loadedSource_;
  std::shared_ptr<const std::vector<std::uint8_t>> recordedBytes_;
  DataFileList children_;
};

// A new node (a file, empty, no name) with one reference for the caller: what
// Library::CreateDataFile hands out, and what the folder reader and the image
// reader build their trees of.
burner::IDataFile* NewDataFile();

// Adds `fresh`, a node made by this load that holds no node above it, to the
// children of `folder`: directly where the list is this library's own (its
// cycle check would walk `fresh`'s whole subtree, which a deep tree pays once
// per level), through Add otherwise. False when Add refuses it.
bool AddChild(burner::IDataFile* folder, burner::IDataFile* fresh);

// Nodes of this library alive in the process: what tests use to show that
// every reference was given back.
std::int64_t LiveNodeCount();

}  // namespace quarn::datadisc
