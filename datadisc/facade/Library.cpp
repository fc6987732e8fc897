// The factories of the data-disc library (quarn/burner/Library.h): each object
// is handed out with one reference for the caller.
#include "quarn/burner/Library.h"

#include "datadisc/facade/DataDisc.h"
#include "datadisc/reader/DiscImage.h"
#include "datadisc/tree/DataFile.h"

namespace quarn::burner {

IDataFile* Library::CreateDataFile() { return datadisc::NewDataFile(); }

IDataDisc* Library::CreateDataDisc() {
  auto* disc = new datadisc::DataDisc();
  disc->AddRef();
  return disc;
}

IDiscImage* Library::CreateDiscImage() {
  auto* image = new datadisc::DiscImage();
  image->AddRef();
  return image;
}

}  // namespace quarn::burner
