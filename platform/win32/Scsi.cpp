// Win32 backend: SCSI pass-through is not offered here. The burning code then
// tells the user how to set a layer break with another program instead.
#include "platform/win32/Win32.h"

namespace quarn::platform {

ErrorCode OpenScsiDevice(const std::u16string&, Handle* device) {
  if (device != nullptr) *device = kInvalidHandle;
  return kErrorNotSupported;
}

ErrorCode SendScsiCommand(Handle, const ScsiCommand&, ScsiReply*) { return kErrorNotSupported; }

ErrorCode CloseScsiDevice(Handle) { return kErrorInvalidHandle; }

}  // namespace quarn::platform
