// The sentence for a failure the system reported, shared by every part of the
// data-disc library that calls the platform layer: the folder reader, the image
// writer and the image reader word it alike.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace quarn::datadisc {

// "<what>: <the system's text for code>", the system's text without its line
// break; "<what>: error <code>" when the system has no text for it.
std::string SystemFailureText(platform::ErrorCode code, const std::string& what);
// The system's text for `code` alone ("Input/output error"), as above.
std::string SystemReason(platform::ErrorCode code);

}  // namespace quarn::datadisc
