// The sector of a DVD: 2048 bytes of user data. Every length in sectors in these
// libraries is a byte length divided by kSectorSize (rounded down in the layout,
// rounded up where an image gives a file whole sectors), and every sector number
// counts sectors of this size.
#pragma once

#include <cstdint>

namespace quarn::burner {

constexpr std::uint32_t kSectorSize = 2048;

}  // namespace quarn::burner
