// A reader that reaches up into the layout: the include check must refuse it.
#include "layout/VideoDVD.h"
