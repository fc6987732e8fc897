// The child list of a data-disc node, in the order the image writer places the
// children: back to back, whole sectors each.
//
// The list belongs to its node (IDataFile::GetChildren hands it out without a
// reference) and lives as long as the node. It keeps one reference on each
// entry; RemoveAt and the node's destruction give them back. Not thread-safe.
#pragma once

#include <cstdint>

namespace quarn::burner {

class IDataFile;

class IDataFileList {
 protected:
  // The owning node destroys its list.
  virtual ~IDataFileList() = default;

 public:
  // Appends `node` as the last child and adds a reference of the list's own.
  // False, and the list unchanged, when `node` is null, is the list's own node,
  // or holds the list's node somewhere below it (the tree would become a cycle).
  virtual bool Add(IDataFile* node) = 0;
  // The child at `index` with one new reference for the caller; null when
  // `index` is outside 0 to Count() - 1.
  virtual IDataFile* GetAt(std::int32_t index) = 0;
  // The number of children.
  virtual std::int32_t Count() = 0;
  // Removes the child at `index` and gives back the list's reference; false,
  // and nothing changed, when `index` is outside 0 to Count() - 1.
  virtual bool RemoveAt(std::int32_t index) = 0;
};

}  // namespace quarn::burner
