// UTF-8 and UTF-16 at the data-disc boundary.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "fileaccess/TextConversion.h"
#include "platform/Platform.h"

namespace {

TEST(TextConversionTest, CodePageOfSelectsUtf8OnlyForEncoding2) {
  EXPECT_EQ(CodePageOf(2), quarn::platform::kCodePageUtf8);
  for (int encoding : {0, 1, 3, -1}) EXPECT_EQ(CodePageOf(encoding), quarn::platform::AnsiCodePage()) << encoding;
}

TEST(TextConversionTest, BothDirections) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"empty", "", u""},
      {"a DVD-Video name", "VIDEO_TS.IFO", u"VIDEO_TS.IFO"},
      {"an accented capital: two bytes, one unit", "\xC3\x89T\xC3\x89", u"\u00C9T\u00C9"},
      {"outside the basic plane: four bytes, two units", "A\xF0\x9F\x8E\xAC", u"A\U0001F3AC"},
      {"a path", "/VIDEO_TS/VTS_01_0.IFO", u"/VIDEO_TS/VTS_01_0.IFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToWide(c.utf8.c_str()), c.wide);
    EXPECT_EQ(ToWide(c.utf8.c_str(), -1, 2), c.wide);
    EXPECT_EQ(ToWide(c.utf8.data(), static_cast<int>(c.utf8.size()), 2), c.wide);
    EXPECT_EQ(ToUtf8(c.wide.c_str()), c.utf8);
    EXPECT_EQ(ToUtf8(c.wide.c_str(), -1), c.utf8);
    EXPECT_EQ(ToUtf8(c.wide.data(), static_cast<int>(c.wide.size())), c.utf8);
  }
}

TEST(TextConversionTest, LengthsCutTheInputAndZerosInsideAreKept) {
  EXPECT_EQ(ToWide("VIDEO_TS.IFO", 8, 2), u"VIDEO_TS");
  EXPECT_EQ(ToUtf8(u"VIDEO_TS.IFO", 8), "VIDEO_TS");
  EXPECT_EQ(ToWide("a\0b", 3, 2), std::u16string(u"a\0b", 3));
  EXPECT_EQ(ToUtf8(u"a\0b", 3), std::string("a\0b", 3));
  EXPECT_EQ(ToWide("abc", 0, 2), u"");
  EXPECT_EQ(ToUtf8(u"abc", 0), "");
}

TEST(TextConversionTest, MalformedInputIsReplacedNotReported) {
  EXPECT_EQ(ToWide("A\xFF"
                   "B"),
            u"A\uFFFDB");
  EXPECT_EQ(ToWide("\xC3"), u"\uFFFD");  // a sequence cut short
  const char16_t loneSurrogate[] = {u'A', 0xD800, u'B', 0};
  EXPECT_EQ(ToUtf8(loneSurrogate),
            "A\xEF\xBF\xBD"
            "B");
}

TEST(TextConversionTest, NullGivesEmpty) {
  EXPECT_EQ(ToWide(nullptr), u"");
  EXPECT_EQ(ToWide(nullptr, -1, 2), u"");
  EXPECT_EQ(ToUtf8(nullptr), "");
  EXPECT_EQ(ToUtf8(nullptr, 5), "");
}

TEST(TextConversionTest, OtherEncodingsFollowTheLocaleCharacterSet) {
  if (VIDEODVD_TARGET_WINDOWS) {
    GTEST_SKIP() << "the ANSI code page of Windows is the system's, not the locale's";
  }
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  // The "C" locale's character set is ASCII: bytes above 0x7F are no characters there.
  EXPECT_EQ(ToWide("caf\xC3\xA9", -1, 0), u"caf\uFFFD\uFFFD");
  EXPECT_EQ(ToWide("caf\xC3\xA9", -1, 2), u"caf\u00E9");
  const bool haveUtf8Locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  if (haveUtf8Locale) {
    EXPECT_EQ(ToWide("caf\xC3\xA9", -1, 0), u"caf\u00E9");
  }
  std::setlocale(LC_ALL, saved.c_str());
  if (!haveUtf8Locale) {
    GTEST_SKIP() << "no C.UTF-8 locale on this system";
  }
}

}  // namespace
