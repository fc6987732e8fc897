// An image reader that borrows from the image writer: the include check must refuse it.
#include "datadisc/tree/DataFile.h"
#include "datadisc/writer/ImageFailure.h"
