// Everything a caller of the disc-authoring libraries includes.
#pragma once

#include "quarn/burner/Export.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"
#include "quarn/burner/SharedRecords.h"
#include "quarn/burner/VideoDVDError.h"
