// A data-disc object: one tree of nodes to be written as a disc image.
//
// Reference counted: Library::CreateDataDisc gives the caller one reference;
// Release at 0 destroys the object and gives back its reference on the root.
// Nodes handed out stay valid after that through the caller's own references.
// Not thread-safe apart from the reference count.
#pragma once

#include <cstdint>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {

// The image format of a DVD-Video disc: UDF 1.02 with an ISO 9660 bridge.
constexpr std::int32_t kDataDiscModeDvdVideo = 4;

class IDataDisc : public quarn::ReferenceCounted {
 public:
  // Reads the folder at the UTF-8 path `path` from disk into a new tree and makes
  // it the root, replacing any earlier one. The tree: a folder node for the folder
  // itself (named after it), and below it every entry, recursively, each folder's
  // children in byte order of their names; files are of source kind 0 with their
  // absolute path as source path and their size at loading time. Symbolic links
  // are followed; a link that leads back to a folder being read is left out, so a
  // directory cycle cannot loop. False, and the object unchanged, when `path` is
  // null, missing or not a folder, when `flags` is not 0, or when any entry below
  // it cannot be read or is neither a file nor a folder (a broken link, a device).
  virtual bool LoadFolder(const char* path, std::int32_t flags) = 0;
  // Selects the image format; 4 (kDataDiscModeDvdVideo) is the one supported.
  // False, and the mode unchanged, for any other value. The mode is 0 (none) on a
  // new object.
  virtual bool SetMode(std::int32_t mode) = 0;
  // Gives back one reference (see above).
  void Release() override = 0;
  // Stores the root with one new reference for the caller and returns true; stores
  // null and returns false when there is no tree. `root` null: false.
  virtual bool GetRoot(IDataFile** root) = 0;

  // -- Additions of this implementation, after the operations above. -----------

  // The mode selected with SetMode, 0 when none was.
  virtual std::int32_t GetMode() = 0;
  // Makes `root` (a folder node built by the caller, or null) the tree of this
  // object, adding a reference and giving back the previous root's. False, and
  // nothing changed, when `root` is not a folder.
  virtual bool SetRoot(IDataFile* root) = 0;
};

}  // namespace quarn::burner
