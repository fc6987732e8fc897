#include "tools/Text.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/Json.h"

namespace {

TEST(PrintableTest, ControlCharactersAndBrokenUtf8BecomeEscapes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"VIDEO_TS.IFO", "VIDEO_TS.IFO"},
      {"new\nline\r\t", "new\\nline\\r\\t"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
      {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac",
       "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac"},
      {"cut \xc3", "cut \\xc3"},                      // a sequence cut short
      {"over \xc0\xaf", "over \\xc0\\xaf"},           // an overlong slash
      {"half \xed\xa0\x80", "half \\xed\\xa0\\x80"},  // a lone surrogate
      {"lone \x80", "lone \\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(videodvd_tool::Printable(c.in), c.out) << c.in;
}

TEST(JsonStringTest, PlainTextStandsAsItIsAndTheRestIsEscaped) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"/VIDEO_TS/VTS_01_1.VOB", "\"/VIDEO_TS/VTS_01_1.VOB\""},
      {"", "\"\""},
      {" ~!#$%&'()*+,-./:;<=>?@[]^_`{|}", "\" ~!#$%&'()*+,-./:;<=>?@[]^_`{|}\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"new\nline\ttab", "\"new\\nline\\ttab\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"del\x7f", "\"del\x7f\""},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
      {"cut \xc3", "\"cut \xef\xbf\xbd\""},  // broken UTF-8 becomes U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(videodvd_tool::JsonString(c.in), c.out) << c.in;
}

}  // namespace
