#include "ifo/NavigationPack.h"

#include <cstddef>

#include "quarn/burner/Sector.h"

bool IsNavigationPack(const std::uint8_t* s) {
  if (s == nullptr) return false;
  constexpr std::size_t kBytes = quarn::burner::kSectorSize;
  const auto startCode = [s](std::size_t at, std::uint8_t id) {
    return at + 4 <= kBytes && s[at] == 0 && s[at + 1] == 0 && s[at + 2] == 1 && s[at + 3] == id;
  };
  // The pack header: 14 bytes, then as many stuffing bytes as its last 3 bits count.
  if (!startCode(0, 0xBA) || (s[4] & 0xC0) != 0x40) return false;
  const std::size_t system = 14 + (s[13] & 0x07);
  if (!startCode(system, 0xBB) || system + 6 > kBytes) return false;
  // The system header's length field counts the bytes after its first six.
  const std::size_t pci = system + 6 + ((std::size_t{s[system + 4]} << 8) | s[system + 5]);
  return startCode(pci, 0xBF) && pci + 7 <= kBytes && s[pci + 6] == 0x00;
}
