// The pure test of a VOBU's first sector, on sectors built byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "quarn/burner/DiscRules.h"

namespace {

using Sector = std::array<std::uint8_t, 2048>;

// A navigation pack as DVD-Video lays it out: the MPEG-2 pack header (14
// bytes, no stuffing), the system header (18 bytes of length field 12), then
// the private stream 2 packet of the presentation control information.
Sector NavigationPack() {
  Sector s{};
  const std::uint8_t pack[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
  std::copy(std::begin(pack), std::end(pack), s.begin());
  const std::uint8_t system[] = {0, 0, 1, 0xBB, 0, 12};
  std::copy(std::begin(system), std::end(system), s.begin() + 14);
  const std::size_t pci = 14 + 6 + 12;
  const std::uint8_t packet[] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
  std::copy(std::begin(packet), std::end(packet), s.begin() + pci);
  return s;
}

TEST(NavigationPack, TheSectorAVobuStartsWithIsOneAndEachFaultIsNot) {
  struct Case {
    const char* what;
    std::function<void(Sector*)> edit;
    bool expected;
  };
  const Case cases[] = {
      {"as laid out", [](Sector*) {}, true},
      {"pack header stuffing of 3 bytes, the rest moved",
       [](Sector* s) {
         std::copy_backward(s->begin() + 14, s->begin() + 60, s->begin() + 63);
         (*s)[13] = 0xFB;
         std::fill(s->begin() + 14, s->begin() + 17, 0xFF);
       },
       true},
      {"an empty sector", [](Sector* s) { s->fill(0); }, false},
      {"an MPEG-1 pack header", [](Sector* s) { (*s)[4] = 0x21; }, false},
      {"no system header", [](Sector* s) { (*s)[17] = 0xE0; }, false},
      {"a video packet where the presentation control information belongs", [](Sector* s) { (*s)[35] = 0xE0; }, false},
      {"the data search information's substream (1) first", [](Sector* s) { (*s)[38] = 0x01; }, false},
      {"a system header length that runs past the sector",
       [](Sector* s) {
         (*s)[18] = 0x07;
         (*s)[19] = 0xFF;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sector sector = NavigationPack();
    c.edit(&sector);
    EXPECT_EQ(quarn::burner::IsNavigationPackSector(sector.data(), static_cast<std::uint32_t>(sector.size())),
              c.expected);
  }
}

}  // namespace
