// One file or folder node of a data-disc tree.
//
// A node says where its bytes come from (its source kind), what it is called
// within its folder and, for a folder, which children it holds, in the order
// they are written. All strings are UTF-8; names and paths compare exactly,
// byte by byte, so "video_ts" is not "VIDEO_TS".
//
// Source kinds:
//   0  the bytes of the file on disk at GetSourcePath() (an absolute path);
//   1  the bytes of the node's IDataStream, called with the node's stream context;
//   3  a filler: GetSize() / 2048 zeroed sectors right after the preceding
//      sibling, recorded in no directory.
//
// Ownership: nodes are reference counted (quarn::ReferenceCounted). A node made
// by Library::CreateDataFile comes with one reference for the caller; every
// operation below that returns a node gives the caller one new reference, to be
// given back with Release. A folder's child list keeps its own reference on each
// child, so a tree stays alive through its root. A node keeps a reference on its
// stream. Strings returned stay valid until the node's next setter call or its
// destruction. Not thread-safe apart from the reference count.
#pragma once

#include <climits>
#include <cstdint>

#include "quarn/burner/Export.h"
#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {

constexpr std::int32_t kSourceKindFile = 0;
constexpr std::int32_t kSourceKindStream = 1;
constexpr std::int32_t kSourceKindFiller = 3;

// The modification time of a node that has none (see GetModificationTime).
constexpr std::int64_t kNoModificationTime = INT64_MIN;

class IDataFile : public quarn::ReferenceCounted {
 public:
  // The source kind (see above); 0 on a new node.
  virtual std::int32_t GetSourceKind() = 0;
  virtual void SetSourceKind(std::int32_t kind) = 0;
  // True for a folder; false on a new node.
  virtual bool IsFolder() = 0;
  virtual void SetFolder(bool folder) = 0;
  // UTF-8 path of the file on disk for kind 0 ("" when none); equal paths mean the same file.
  virtual const char* GetSourcePath() = 0;
  // UTF-8 name within the folder, such as "VIDEO_TS.IFO"; "" when none was set.
  virtual const char* GetName() = 0;
  // Sets the byte size (64-bit). For a filler: exactly `bytes` / 2048 sectors.
  // For kind 0 it replaces the size read from disk. Negative values are taken as 0.
  virtual void SetSize(std::int64_t bytes) = 0;
  // A new node with this one's name, kind, folder flag, source path, stream (with
  // its context) and size, and no children; a node of this library also keeps
  // what its load saw of its file and the bytes recorded for it
  // (RecordSourceBytes). `flags` must be 0; any other value gives null. New
  // reference.
  virtual IDataFile* CloneNode(std::int32_t flags) = 0;
  // The node at the "/"-separated `path` below this one ("/VIDEO_TS.IFO",
  // "/VIDEO_TS/VTS_01_0.IFO"), comparing each name exactly; the first child of a
  // matching name wins. Null when there is none, when `path` does not start with
  // "/", has an empty name ("//", a trailing "/", "/" alone) or when `flags` is not
  // 0. "." and ".." are plain names. New reference.
  virtual IDataFile* FindByPath(const char* path, std::int32_t flags) = 0;
  // The node's child list, never null, without a reference. The children of a node
  // that is not a folder are ignored by the tree walk and the image writer.
  virtual IDataFileList* GetChildren() = 0;
  // Gives back one reference; at 0 the node gives back its children and its stream
  // and is destroyed.
  void Release() override = 0;

  // -- Additions of this implementation, after the operations above. -----------

  // The node's stream, or null; no new reference.
  virtual IDataStream* GetStream() = 0;
  // The context value passed with every call to the stream.
  virtual void* GetStreamContext() = 0;
  virtual void SetName(const char* utf8Name) = 0;        // null is taken as ""
  virtual void SetSourcePath(const char* utf8Path) = 0;  // null is taken as ""
  // Sets the stream (adding a reference; the previous one is given back) and its
  // context. Does not change the source kind: a stream-backed node is kind 1.
  virtual void SetStream(IDataStream* stream, void* context) = 0;
  // The byte size: for a folder 0; for kind 0 the size set with SetSize, or else
  // the size of the file on disk now (-1 when it cannot be read); for kind 1 the
  // stream's GetSize (-1 without a stream); for any other kind the size set.
  virtual std::int64_t GetSize() = 0;

  // -- Added after the operations above, so that their places in the virtual
  // table stay. -----------------------------------------------------------

  // The time the node's bytes were last changed, in seconds since 1970-01-01
  // UTC (negative before it), or kNoModificationTime when the node has none.
  // LoadFolder sets it from the file's or folder's modification time; a new
  // node has none, and the image records the image's own time for it.
  // CloneNode copies it.
  virtual std::int64_t GetModificationTime() = 0;
  virtual void SetModificationTime(std::int64_t secondsSince1970) = 0;
};

// -- The bytes a file node's file held when they were read. Functions rather
// than operations, so that the virtual table stays and nodes of other
// implementations need not know them; exported by the data-disc library. ------

// Records `count` bytes at `bytes` as what the file on disk of `node` (a file
// of source kind 0 made by this library) held when the caller read it, as the
// video-disc library does for every information file it lays out, so that
// the disc is written from the bytes it was laid out from: WriteImage then
// copies that file only while it holds exactly these bytes and otherwise
// fails with kImageErrorSourceChanged, and the video-disc library reads the
// node's bytes from this record. Replaces an earlier record; CloneNode shares
// it, and SetSourcePath with another path drops it. False, with nothing
// recorded, for null, a folder, another kind, a node of another
// implementation, a negative `count` or null `bytes` with a `count` above 0.
QUARN_DATADISC_API bool RecordSourceBytes(IDataFile* node, const void* bytes, std::int64_t count);
// The bytes RecordSourceBytes recorded for `node`, their number in `*count`
// (may be null); null, with `*count` 0, when none are. Valid until the node's
// next RecordSourceBytes or SetSourcePath, or its destruction.
QUARN_DATADISC_API const void* GetRecordedSourceBytes(IDataFile* node, std::int64_t* count);

}  // namespace quarn::burner
