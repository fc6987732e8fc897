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

}  // namespace quarn::burner
