// The video-disc object: lays out a DVD-Video folder so that every file of
// VIDEO_TS starts at the sector its information files name.
//
// A build copies the caller's tree (never changing it), puts the copies of the
// VIDEO_TS files in disc order, checks the video manager and title sets against
// their information files and inserts a filler node after each file that must
// be followed by empty sectors. The caller takes the copy with GetResultTree and
// writes it with the data-disc library.
//
// Ownership: Library::CreateVideoDVD gives the caller one reference; Release at
// 0 destroys the object and its copy of the tree (result trees the caller took
// stay alive through the caller's references). Each build replaces the copy of
// the previous one. Failures are reported as a false result plus GetLastError
// (a VideoDVDError code); no exception leaves the object except an allocation
// failure. One thread at a time: no two builds at once, no GetResultTree during a build.
// What a build accepts beyond its default answer is set beside this interface
// (LayoutOptions.h), so that its virtual table stays as it is.
#pragma once

#include <cstdint>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/VideoDVDError.h"

namespace quarn::burner {

class IVideoDVD {
 protected:
  // Only Release destroys.
  virtual ~IVideoDVD() = default;

 public:
  // Reads the folder at the UTF-8 path `folderPath` (which holds VIDEO_TS) with the
  // data-disc library, then runs BuildFromTree on its root. A folder that cannot be
  // read, or a null path: false with InvalidStructure and no copy kept.
  virtual bool BuildFromFolder(const char* folderPath) = 0;
  // Copies the tree below `root` (a folder that holds VIDEO_TS; the caller keeps its
  // reference and its tree unchanged), orders and lays it out. True on success; on a
  // failed layout false with the code in GetLastError, the copy (in disc order,
  // without fillers) still available. A null root: false with InvalidStructure.
  virtual bool BuildFromTree(IDataFile* root) = 0;
  // Stores the root of the last build's copy in `*root` with one new reference for
  // the caller and returns true; stores null and returns false when there is none.
  // `root` null: false.
  virtual bool GetResultTree(IDataFile** root) = 0;
  // The VideoDVDError code of the last build; NoError before any build.
  virtual std::uint32_t GetLastError() = 0;
  // Gives back one reference (see above).
  virtual void Release() = 0;
};

}  // namespace quarn::burner
