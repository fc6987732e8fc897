// A tool that reaches past the public headers into the libraries: the include
// check must refuse both includes.
#include "datadisc/tree/DataFile.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/Library.h"
