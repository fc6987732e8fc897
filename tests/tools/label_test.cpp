// The default label's upper case: the same table on every system and in every locale.
#include "tools/Label.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UpperCaseTest, LettersOfLatinGreekAndCyrillicHaveTheirUpperCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"pal-menu", "PAL-MENU"},
      {u8"My Movie (2020) \u00e9t\u00e9 \u2014 \u65e5\u672c", u8"MY MOVIE (2020) \u00c9T\u00c9 \u2014 \u65e5\u672c"},
      {u8"\u00e0\u00fe\u00f7\u00ff", u8"\u00c0\u00de\u00f7\u0178"},  // ÷ is no letter; ÿ becomes Ÿ
      {u8"\u0142\u00f3d\u017a \u0131\u0130 \u0149\u0138", u8"\u0141\u00d3D\u0179 I\u0130 \u0149\u0138"},
      {u8"stra\u00dfe", u8"STRA\u00dfE"},  // ß has no one-letter upper case
      {u8"\u03b1\u03c2\u03ac\u03ce\u03ca", u8"\u0391\u03a3\u0386\u038f\u03aa"},
      {u8"\u0444\u0438\u043b\u044c\u043c \u0451\u0457 \u04d1\u04c2",
       u8"\u0424\u0418\u041b\u042c\u041c \u0401\u0407 \u04d0\u04c1"},
      {u8"\U0001F3AC emoji", u8"\U0001F3AC EMOJI"},
      {"bad \xff byte", "BAD \xff BYTE"},
  };
  for (const auto& c : cases) EXPECT_EQ(videodvd_tool::UpperCase(c.in), c.out) << c.in;
}

}  // namespace
