// The image writer's text conversions: strict UTF-8 in, UTF-8 out.
#include <gtest/gtest.h>

#include <string>

#include "datadisc/tree/Text.h"

using quarn::datadisc::DecodeUtf8;
using quarn::datadisc::EncodeUtf8;

namespace {

TEST(ImageTextTest, Utf8DecodesStrictlyAndEncodesBack) {
  const struct {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"", u""},
      {"/VIDEO_TS/VTS_01_1.VOB", u"/VIDEO_TS/VTS_01_1.VOB"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\x7f", u"\x7f"},
      {"caf\xc3\xa9", u"caf\u00e9"},
      {"\xe6\x98\xa0\xe7\x94\xbb", u"\u6620\u753b"},
      {"\xf0\x9f\x8e\xac.vob", u"\U0001F3AC.vob"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    std::u16string decoded = u"left over";
    EXPECT_TRUE(DecodeUtf8(c.utf8, &decoded)) << c.utf8;
    EXPECT_EQ(decoded, c.wide) << c.utf8;
    EXPECT_EQ(EncodeUtf8(c.wide), c.utf8) << c.utf8;
  }
  for (const std::string& malformed :
       {std::string("bad\xff"), std::string("cut \xc3"), std::string("over \xc0\xaf"), std::string("half \xed\xa0\x80"),
        std::string("lone \x80"), std::string("high \xf4\x90\x80\x80")}) {
    std::u16string decoded;
    EXPECT_FALSE(DecodeUtf8(malformed, &decoded)) << malformed;
  }
  // A lone surrogate has no UTF-8 form; it is written as its own three bytes.
  EXPECT_EQ(EncodeUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xed\xa0\x80x");
}

}  // namespace
