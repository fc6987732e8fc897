// An image writer that borrows from the image reader: the include check must refuse it.
#include "datadisc/format/Udf.h"
#include "datadisc/reader/ImageSource.h"
