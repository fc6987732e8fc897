#include "datadisc/tree/SystemError.h"

#include "datadisc/tree/Text.h"

namespace quarn::datadisc {

std::string SystemReason(platform::ErrorCode code) {
  std::string reason = EncodeUtf8(platform::SystemErrorText(code));
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) reason = "error " + std::to_string(code);
  return reason;
}

std::string SystemFailureText(platform::ErrorCode code, const std::string& what) {
  return what + ": " + SystemReason(code);
}

}  // namespace quarn::datadisc
