#include "tools/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/Json.h"
#include "tools/ToolShell.h"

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
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},  // an escape sequence
      {"csi \xc2\x9b"
       "2J nel \xc2\x85",
       "csi \\xc2\\x9b2J nel \\xc2\\x85"},                   // C1 controls as UTF-8
      {"nbsp \xc2\xa0 \xc2\xa9", "nbsp \xc2\xa0 \xc2\xa9"},  // the first characters after them stand
  };
  for (const auto& c : cases) {
    EXPECT_EQ(videodvd_tool::Printable(c.in), c.out) << c.in;
    // What comes out is printable: escaping it again changes nothing.
    EXPECT_EQ(videodvd_tool::Printable(c.out), c.out) << c.out;
  }
}

// A word of a command a person copies from a message: the shell reads it as the
// name it stands for, and the message shows no raw control character.
TEST(ShellWordTest, NamesTheFileAndShowsNoControlCharacter) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"pal-menu.iso", "pal-menu.iso"},
      {"/media/disc_1/x.iso", "/media/disc_1/x.iso"},
      {"my disc.iso", "'my disc.iso'"},
      {"it's.iso", "'it'\\''s.iso'"},
      {"\xc3\xa9t\xc3\xa9.iso", "'\xc3\xa9t\xc3\xa9.iso'"},
      {"", "''"},
      {"red\x1b[31m.iso", "$'red\\x1b[31m.iso'"},
      {"new\nline's \\.iso", "$'new\\x0aline\\'s \\\\.iso'"},
      {"csi\xc2\x9b\xff.iso", "$'csi\\xc2\\x9b\\xff.iso'"},
  };
  for (const auto& c : cases) {
    const std::string word = videodvd_tool::ShellWord(c.in);
    EXPECT_EQ(word, c.out) << c.in;
    EXPECT_EQ(videodvd_tool::Printable(word), word);
    // bash reads the word back as the name.
    FILE* shell = popen(("bash -c " + tooltest::Quote("printf %s " + word)).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string read;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) read.append(buffer, n);
    EXPECT_EQ(pclose(shell), 0) << word;
    EXPECT_EQ(read, c.in) << word;
  }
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
      {"del\x7f", "\"del\\u007f\""},
      {"esc\x1b[0m", "\"esc\\u001b[0m\""},
      {"csi \xc2\x9b nbsp \xc2\xa0", "\"csi \\u009b nbsp \xc2\xa0\""},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
      {"cut \xc3", "\"cut \xef\xbf\xbd\""},  // broken UTF-8 becomes U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(videodvd_tool::JsonString(c.in), c.out) << c.in;
}

}  // namespace
