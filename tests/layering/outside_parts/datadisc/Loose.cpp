// A data-disc file outside every part: the include check must refuse it.
#include "datadisc/tree/DataFile.h"
