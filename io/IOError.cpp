/*
 * Puts the path and its code into one exception; codes from 0x80000000 up turn negative in it.
 */
#include "io/IOError.h"

#include "io/StringUtil.h"

namespace quarn::io {

IOException MakeIOException(const std::u16string& path, std::uint32_t errorCode) {
  const auto code = static_cast<std::int32_t>(errorCode);
  return IOException(Format(u"IO Error %d. Path: %s", code, path), code, 1);
}

}  // namespace quarn::io
