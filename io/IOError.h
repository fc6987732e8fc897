// The one way a failing platform call on a path becomes an exception.
#pragma once

#include <cstdint>
#include <string>

#include "io/Exception.h"

namespace quarn::io {

// IOException "IO Error <code>. Path: <path>" carrying `errorCode` (a Win32 code
// on every platform) with the platform flag 1.
IOException MakeIOException(const std::u16string& path, std::uint32_t errorCode);

}  // namespace quarn::io
