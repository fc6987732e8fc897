// The factories of the disc-authoring libraries.
//
// Library holds no state. CreateVideoDVD, CreateImageVerify and the copy
// assignment are exported by quarn_videodvd; CreateDataDisc and CreateDataFile by quarn_datadisc. Each
// factory returns a new object with one reference that the caller gives back
// with Release; only an allocation failure makes one throw.
#pragma once

#include "quarn/burner/DiscImage.h"
#include "quarn/burner/Export.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/ImageVerify.h"

namespace quarn::burner {

class Library {
 public:
  // A new video-disc object (no build run, GetLastError NoError).
  QUARN_VIDEODVD_API static IVideoDVD* CreateVideoDVD();
  // A new data-disc object without a tree, mode 0.
  QUARN_DATADISC_API static IDataDisc* CreateDataDisc();
  // A new node: a file of source kind 0, no name, no source path, no stream, size 0.
  QUARN_DATADISC_API static IDataFile* CreateDataFile();
  // A new image reader with nothing opened.
  QUARN_DATADISC_API static IDiscImage* CreateDiscImage();
  // A new image verification with no report (exported by quarn_videodvd).
  QUARN_VIDEODVD_API static IImageVerify* CreateImageVerify();

  Library() = default;
  Library(const Library&) = default;
  // Changes nothing (there is nothing to copy) and returns *this.
  QUARN_VIDEODVD_API Library& operator=(const Library& other);
};

}  // namespace quarn::burner
