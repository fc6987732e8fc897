// verify's judging of a dual-layer disc's break, run on the image after the
// library's verification: the cells where the image, as written, may change
// layers, and the break asked about.
#pragma once

#include "quarn/burner/DiscImage.h"
#include "tools/Verify.h"

namespace videodvd_tool {

// When the image needs two layers, or `request` asks about a break, sets
// `report->dualLayer` and `report->layerBreak` and appends the phrase of what
// was judged and its findings ("layer-break"), and adds the bytes the judging
// read from `image` to `report->bytesRead`. Nothing when the information
// files of `image` cannot be laid out or VIDEO_TS.IFO has no sector.
void CheckLayerBreak(quarn::burner::IDiscImage* image, const VerifyRequest& request, VerifyReport* report);

}  // namespace videodvd_tool
