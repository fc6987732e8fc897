// The backup copy of an information file (VIDEO_TS.BUP, VTS_nn_0.BUP), opened
// as the information-file readers open theirs (read whole once, its bytes
// recorded on the node, so that the image holds the bytes compared) but not
// parsed: the layout compares it byte for byte with the information file,
// whose tables it has read already, and asks nothing else of it.
#pragma once

#include "ifo/IfoFileImpl.h"

class BackupCopyFile : public IfoFileImpl {
 public:
  // No tables to read: valid whenever a file is open.
  bool Parse() override { return IsOpen(); }
};
