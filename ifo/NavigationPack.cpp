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

namespace {

std::uint32_t Read32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

std::uint16_t Read16(const std::uint8_t* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

// Where the DSI data lie: its fields' positions from the byte after the substream byte.
constexpr std::size_t kDsiBlock = 0x04;
constexpr std::size_t kDsiUnitEnd = 0x08;
constexpr std::size_t kDsiVobId = 0x18;
constexpr std::size_t kDsiCellId = 0x1B;
constexpr std::size_t kDsiInterleave = 0x20;
constexpr std::size_t kDsiNextVideo = 0xEA;
constexpr std::size_t kDsiForward = 0xEE;
constexpr std::size_t kDsiNext = 0x13A;
constexpr std::size_t kDsiPrevious = 0x13E;
constexpr std::size_t kDsiBackward = 0x142;
constexpr std::size_t kDsiPreviousVideo = 0x18E;
constexpr std::size_t kDsiRead = kDsiPreviousVideo + 4;

}  // namespace

bool ReadNavigationPackFields(const std::uint8_t* s, NavigationPackFields* fields) {
  if (fields == nullptr || !IsNavigationPack(s)) return false;
  constexpr std::size_t kBytes = quarn::burner::kSectorSize;
  const std::size_t system = 14 + (s[13] & 0x07);
  const std::size_t pci = system + 6 + ((std::size_t{s[system + 4]} << 8) | s[system + 5]);
  if (pci + 6 + 4 > kBytes) return false;
  const std::size_t dsi = pci + 6 + Read16(s + pci + 4);
  if (dsi + 7 + kDsiRead > kBytes || s[dsi] != 0 || s[dsi + 1] != 0 || s[dsi + 2] != 1 || s[dsi + 3] != 0xBF ||
      s[dsi + 6] != 0x01)
    return false;
  const std::uint8_t* d = s + dsi + 7;
  NavigationPackFields read;
  read.pciBlock = Read32(s + pci + 7);
  read.dsiBlock = Read32(d + kDsiBlock);
  read.unitEnd = Read32(d + kDsiUnitEnd);
  read.vobId = Read16(d + kDsiVobId);
  read.cellId = d[kDsiCellId];
  read.interleave = Read16(d + kDsiInterleave);
  read.nextVideo = Read32(d + kDsiNextVideo);
  for (std::size_t i = 0; i < 19; ++i) read.forward[i] = Read32(d + kDsiForward + 4 * i);
  read.next = Read32(d + kDsiNext);
  read.previous = Read32(d + kDsiPrevious);
  for (std::size_t i = 0; i < 19; ++i) read.backward[i] = Read32(d + kDsiBackward + 4 * i);
  read.previousVideo = Read32(d + kDsiPreviousVideo);
  *fields = read;
  return true;
}
