/*
 * Turns numeric error codes into text. The library's own codes become fixed names, while a system
 * code becomes the system's message as UTF-8, without trailing line ends, in the caller's buffer.
 */
#include <cstring>
#include <string>

#include "fileaccess/TextConversion.h"
#include "io/Exception.h"
#include "quarn/burner/VideoDVDError.h"

namespace quarn::burner {

const char* ErrorName(std::uint32_t code) {
  switch (code) {
    case NoError:
      return "NoError";
    case InvalidStructure:
      return "InvalidStructure";
    case VideoManagerSizeError:
      return "VideoManagerSizeError";
    case VideoManagerMenuEmpty:
      return "VideoManagerMenuEmpty";
    case VideoManagerMenuMismatch:
      return "VideoManagerMenuMismatch";
    case TitleSetNotFound:
      return "TitleSetNotFound";
    case TitleSetSizeError:
      return "TitleSetSizeError";
    case TitleSetVideoError:
      return "TitleSetVideoError";
    case TitleSetMenuMismatch:
      return "TitleSetMenuMismatch";
    case TitleSearchTableError:
      return "TitleSearchTableError";
    default:
      return "Unknown";
  }
}

// Returns the full length without the terminator, even if the text was cut. A call with a null
// buffer thus measures it, and a buffer of that length plus one holds it all.
std::uint32_t SystemErrorText(std::uint32_t code, char* buffer, std::uint32_t size) {
  // The support layer's exception made from a bare code carries the system's text.
  const quarn::SystemException exception(static_cast<std::int32_t>(code), 1);
  std::string text = ToUtf8(exception.Message().c_str());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (buffer != nullptr && size > 0) {
    // Size is at least 1 here, so the subtraction cannot wrap around. A buffer of 8 takes up to 7
    // bytes and the terminator.
    const std::size_t copied = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<std::uint32_t>(text.size());
}

}  // namespace quarn::burner
