// The navigation-pack test on one sector: the pack a VOBU starts with, and one
// change each that makes it something else, or whose length fields point past
// the sector.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ifo/NavigationPack.h"
#include "support/DvdFolder.h"

namespace {

struct Case {
  const char* what;
  std::function<void(std::string&)> edit;
  bool navigationPack;
};

TEST(NavigationPackTest, OnlyAPackHeaderSystemHeaderAndPresentationControlPacketIsOne) {
  const Case cases[] = {
      {"the pack as a VOBU starts", [](std::string&) {}, true},
      {"two stuffing bytes before the system header",
       [](std::string& s) {
         s[13] = '\xFA';
         s.insert(14, 2, '\xFF');
         s.resize(2048);
       },
       true},
      {"no pack start code", [](std::string& s) { s[3] = '\xB9'; }, false},
      {"an MPEG-1 pack header", [](std::string& s) { s[4] = '\x21'; }, false},
      {"no system header", [](std::string& s) { s[17] = '\xBC'; }, false},
      {"a private stream 1 packet in place of the control packet", [](std::string& s) { s[41] = '\xBD'; }, false},
      {"the control packet's substream 1 (the search information)", [](std::string& s) { s[44] = '\x01'; }, false},
      {"a system header length that points past the sector",
       [](std::string& s) {
         s[18] = '\x07';
         s[19] = '\xF0';
       },
       false},
      {"a system header length that leaves no room for the substream byte",
       [](std::string& s) {
         s[18] = '\x07';
         s[19] = '\xE6';  // the control packet's start code at 2042: its substream byte would be at 2048
         s[2042] = 0;
         s[2043] = 0;
         s[2044] = 1;
         s[2045] = '\xBF';
       },
       false},
      {"a sector of zeros", [](std::string& s) { s.assign(2048, '\0'); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sector = testsupport::NavigationPackSector();
    c.edit(sector);
    ASSERT_EQ(sector.size(), 2048u);
    EXPECT_EQ(IsNavigationPack(reinterpret_cast<const std::uint8_t*>(sector.data())), c.navigationPack);
  }
  EXPECT_FALSE(IsNavigationPack(nullptr));
}

}  // namespace
