/*
 * Pins the string helpers and the String class to exact results. The larger tests are tables of
 * inputs and expected text, walked in a loop whose SCOPED_TRACE names the failing row. Refusals go
 * through CatchExactly, which hands the caught exception back so that its parameter name and
 * message can be compared too. Several tests share kPair, to show that a character made of two
 * UTF-16 units comes through whole. No test leaves state behind for another, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/Expect.h"
#include "io/StringUtil.h"

using namespace quarn;
using testsupport::CatchExactly;

namespace {

// A character outside the Basic Multilingual Plane (U+1F600) as its surrogate pair.
const std::u16string kPair = u"\U0001F600";

TEST(FormatTest, Conversions) {
  // Both members are finished strings: Format runs while the table is being built, and the loop
  // further down merely compares.
  struct Case {
    std::u16string expected;
    std::u16string actual;
  };
  // Needs more than 32 bits, so a conversion that took just the low half would print another
  // number. %lld and %I64d must give the same text for it.
  const std::int64_t big = 1234567890123LL;
  // Width counts the sign, so %03d of -5 gives -05, while precision counts digits and %.3d of 7
  // gives 007. A precision of 0 prints nothing for the value 0. A negative width taken through '*'
  // means left alignment: -4 puts three blanks after the 7.
  const std::vector<Case> cases = {
      {u"03", Format(u"%02i", 3)},
      {u"12", Format(u"%02i", 12)},
      {u"123", Format(u"%02d", 123)},
      {u"-5", Format(u"%d", -5)},
      {u"-05", Format(u"%03d", -5)},
      {u"  7|", Format(u"%3d|", 7)},
      {u"7  |", Format(u"%-3d|", 7)},
      {u"+7", Format(u"%+d", 7)},
      {u"7    |", Format(u"%-05d|", 7)},  // '-' wins over '0'
      {u" 7", Format(u"% d", 7)},
      {u"007", Format(u"%.3d", 7)},
      {u"", Format(u"%.0d", 0)},
      {u"   7", Format(u"%*d", 4, 7)},
      {u"7   |", Format(u"%*d|", -4, 7)},
      {u"1234567890123", Format(u"%lld", big)},
      {u"1234567890123", Format(u"%I64d", big)},
      {u"-2147483648", Format(u"%d", INT32_MIN)},
      {u"4294967295", Format(u"%u", UINT32_MAX)},
      {u"18446744073709551615", Format(u"%llu", UINT64_MAX)},
      {u"ff FF 0xff 17", Format(u"%x %X %#x %o", 255, 255, 255, 15)},
      {u"ffffffff", Format(u"%x", -1)},
      {u"IO Error 5. Path: C:\\x", Format(u"IO Error %d. Path: %s", 5, u"C:\\x")},
      {u"[ab]", Format(u"[%s]", std::u16string(u"ab"))},
      {u"[  ab]", Format(u"[%4s]", u"ab")},
      {u"[a]", Format(u"[%.1s]", u"ab")},
      {u"narrow", Format(u"%s", "narrow")},
      {u"100%", Format(u"%d%%", 100)},
      {u"x", Format(u"%c", u'x')},
      {u"VTS_01_1.VOB", Format(u"VTS_%02i_%i.VOB", 1, 1)},
      {u"a" + kPair + u"b", Format(u"a%sb", kPair)},
      // Conversions without an argument, and unknown ones, are copied as written.
      {u"%d %s", Format(u"%d %s")},
      {u"%q", Format(u"%q")},
      {u"%", Format(u"%")},
  };
  // The index is traced beside the expected text because that text can be empty, as for %.0d of 0.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << testsupport::Narrow(cases[i].expected));
    EXPECT_EQ(cases[i].actual, cases[i].expected);
  }
}

// The limit counts UTF-16 units of the result and cuts without an exception. It can fall inside a
// conversion: after 1020 units of text, 123456789 has room for its first four digits.
TEST(FormatTest, CutsAt1024Characters) {
  const std::u16string longText(1500, u'a');
  EXPECT_EQ(Format(u"%s", longText), std::u16string(1024, u'a'));
  // The format text itself is under the limit as well, not just what an argument brings in.
  EXPECT_EQ(Format(longText), std::u16string(1024, u'a'));
  // A text of exactly 1024 units keeps its last one, so no place of the 1024 goes to a terminator.
  EXPECT_EQ(Format(u"%s", std::u16string(1024, u'b')).size(), 1024u);
  EXPECT_EQ(Format(u"%s", std::u16string(1023, u'b')).size(), 1023u);
  // Text past the limit is never read into the result, whatever follows.
  EXPECT_EQ(Format(std::u16string(1020, u'c') + u"%d", 123456789), std::u16string(1020, u'c') + u"1234");
  // A null wide string shows as "(null)" instead of crashing.
  EXPECT_EQ(Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(FormatTest, EmbeddedNulEndsTheText) {
  // The explicit length 5 keeps the NUL and the two letters behind it. Built from the literal
  // alone, the string would already end after ab and the test would show nothing.
  const std::u16string withNul(u"ab\0cd", 5);
  EXPECT_EQ(Format(withNul), u"ab");
  EXPECT_EQ(Format(u"x%sy", withNul), u"xaby");  // a %s argument stops at its own NUL
}

// Each row holds three results for one input, so TrimStart and TrimEnd must each leave the far end
// alone. An input of blanks only becomes empty whichever end the trimming starts from.
TEST(TrimTest, RemovesOnlyTheFourBlanksAtTheEnds) {
  struct Case {
    std::u16string input, start, end, both;
  };
  const std::vector<Case> cases = {
      {u"  a b  ", u"a b  ", u"  a b", u"a b"},
      {u" \t\r\n", u"", u"", u""},
      {u"", u"", u"", u""},
      {u"\u00A0a\u00A0", u"\u00A0a\u00A0", u"\u00A0a\u00A0", u"\u00A0a\u00A0"},  // no-break space is kept
      {u"\va\f", u"\va\f", u"\va\f", u"\va\f"},                                  // so are other controls
      {u"\n" + kPair + u" ", kPair + u" ", u"\n" + kPair, kPair},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.input));
    EXPECT_EQ(TrimStart(c.input), c.start);
    EXPECT_EQ(TrimEnd(c.input), c.end);
    EXPECT_EQ(Trim(c.input), c.both);
  }
  // The constants are compared as whole strings, so the order of the four characters is fixed too.
  EXPECT_EQ(TrimChars, std::u16string(u" \t\r\n"));
  EXPECT_EQ(DirectorySeparatorString, std::u16string(u"\\"));
}

TEST(ReplaceTest, ReplacesEveryOccurrenceAndKeepsTheLength) {
  EXPECT_EQ(Replace(u"C:/a/b", u'/', u'\\'), u"C:\\a\\b");
  EXPECT_EQ(Replace(u"", u'/', u'\\'), u"");
  // NUL is an ordinary character to Replace, unlike to Format: both are replaced, the one at the
  // very end included.
  const std::u16string withNul(u"a\0b\0", 4);
  EXPECT_EQ(Replace(withNul, u'\0', u'-'), u"a-b-");
  EXPECT_EQ(Replace(kPair + u"/", u'/', u'x'), kPair + u"x");
}

// ToUpper returns the result and ToUpperInPlace changes its argument; both exist for wide and
// narrow strings. Digits, dots and underscores stay as they are.
TEST(ToUpperTest, MapsWideAndNarrowStrings) {
  EXPECT_EQ(ToUpper(std::u16string(u"video_ts.ifo")), u"VIDEO_TS.IFO");
  EXPECT_EQ(ToUpper(std::string("vts_01_0.bup")), "VTS_01_0.BUP");
  std::u16string wide = u"ab" + kPair;
  ToUpperInPlace(wide);
  EXPECT_EQ(wide, u"AB" + kPair);  // the surrogate pair is left whole
  std::string narrow = "x1";
  ToUpperInPlace(narrow);
  EXPECT_EQ(narrow, "X1");
}

TEST(SplitTest, RunsOfSeparatorsCountAsOne) {
  struct Case {
    std::u16string input, separators;
    std::vector<std::u16string> tokens;
  };
  const std::vector<Case> cases = {
      {u"\\a\\\\b\\c\\", u"\\", {u"a", u"b", u"c"}},
      {u"C:/x\\y", u"\\/", {u"C:", u"x", u"y"}},
      {u"\\\\\\", u"\\", {}},
      {u"", u"\\", {}},
      {u"abc", u"\\", {u"abc"}},
      {u"abc", u"", {u"abc"}},
      {u"a" + kPair + u"\\b", u"\\", {u"a" + kPair, u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.input));
    // Declared inside the loop because Split appends: a list kept across rows would still hold the
    // tokens of the row before.
    std::vector<std::u16string> tokens;
    Split(c.input, tokens, c.separators);
    EXPECT_EQ(tokens, c.tokens);
  }
  std::vector<std::u16string> kept = {u"old"};
  Split(u"a b", kept, u" ");
  EXPECT_EQ(kept, (std::vector<std::u16string>{u"old", u"a", u"b"}));  // appended, not cleared
}

TEST(JoinTest, JoinsTheRangeWithinTheList) {
  const std::vector<std::u16string> names = {u"a", u"b", u"c"};
  struct Case {
    std::size_t first, end;
    std::u16string expected;
  };
  // The end position is not included: 1..2 gives b. An end past the list is cut to its size, and a
  // first position at or past it gives empty text. An end before the first position still yields
  // an element: 2..0 gives c.
  const std::vector<Case> cases = {
      {0, 3, u"a\\b\\c"}, {1, 2, u"b"}, {3, 3, u""}, {0, 99, u"a\\b\\c"}, {2, 0, u"c"}, {0, 1, u"a"}, {5, 9, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
    EXPECT_EQ(Join(u"\\", names, c.first, c.end), c.expected);
  }
  EXPECT_EQ(Join(u"\\", {}, 0, 3), u"");
}

TEST(IndexOfAnyTest, FindsTheFirstCharacterOfTheSet) {
  // Both < at 3 and > at 5 belong to the set; the earlier place is the answer.
  EXPECT_EQ(IndexOfAny(u"abc<d>", u"<>|"), 3);
  EXPECT_EQ(IndexOfAny(u"abc", u"<>|"), -1);
  EXPECT_EQ(IndexOfAny(u"", u"<"), -1);
  EXPECT_EQ(IndexOfAny(u"abc", u""), -1);
  // The set ends at its NUL, so a NUL in the string is never found through it.
  EXPECT_EQ(IndexOfAny(std::u16string(u"a\0<", 3), u"<"), 2);
}

TEST(LastIndexOfTest, CharacterForm) {
  // Start 0 is accepted for an empty string although no character stands there; start 1 is refused
  // at the end of this test.
  EXPECT_EQ(LastIndexOf(u"", u'a', 0), -1);
  // The search runs backwards and includes the start position itself. The separators stand at 1
  // and 3, so start 4 finds 3, start 2 finds 1 and start 0 finds none.
  EXPECT_EQ(LastIndexOf(u"a\\b\\c", u'\\', 4), 3);
  EXPECT_EQ(LastIndexOf(u"a\\b\\c", u'\\', 2), 1);
  EXPECT_EQ(LastIndexOf(u"a\\b\\c", u'\\', 0), -1);
  EXPECT_EQ(LastIndexOf(u"abc", u'a', 0), 0);
  // The start must be a position inside the string: 5 is the length of abcde and already too far.
  // Here -1 is refused, while the string form accepts it.
  for (const std::int32_t start : {5, 6, -1}) {
    SCOPED_TRACE(start);
    const auto e = CatchExactly<ArgumentOutOfRangeException>([&] { LastIndexOf(u"abcde", u'a', start); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ParamName(), u"startIndex");
    EXPECT_EQ(e->Message(), u"< 0 || >= str.length()\nParameter name: startIndex");
  }
  EXPECT_TRUE(CatchExactly<ArgumentOutOfRangeException>([] { LastIndexOf(u"", u'a', 1); }));
}

TEST(LastIndexOfTest, StringForm) {
  struct Case {
    std::u16string s, value;
    std::int32_t start, expected;
  };
  // A match counts when it begins at or before the start, even if it reaches past it: abc is found
  // in abc from 0. With bc at 1 and 4, start 5 gives 4 and start 3 gives 1. Both -1 and the length
  // search the whole string. An empty value gives 0, not the start.
  const std::vector<Case> cases = {
      {u"abcabc", u"bc", -1, 4}, {u"abcabc", u"bc", 6, 4}, {u"abcabc", u"bc", 5, 4}, {u"abcabc", u"bc", 3, 1},
      {u"abcabc", u"bc", 0, -1}, {u"abcabc", u"", 3, 0},   {u"", u"", 0, 0},         {u"", u"a", 0, -1},
      {u"abc", u"abcd", -1, -1}, {u"abc", u"abc", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.s + u" / " + c.value) + " from " + std::to_string(c.start));
    EXPECT_EQ(LastIndexOf(c.s, c.value, c.start), c.expected);
  }
  // The nearest values outside the accepted range of -1 to 6. The length itself is allowed, hence
  // > in this message where the character form has >=.
  for (const std::int32_t start : {-2, 7}) {
    const auto e = CatchExactly<ArgumentOutOfRangeException>([&] { LastIndexOf(u"abcabc", u"b", start); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), u"< 0 || > str.length()\nParameter name: startIndex");
  }
}

TEST(SubstringTest, ChecksInOrderThenCuts) {
  // A start equal to the length is valid as long as nothing is taken.
  EXPECT_EQ(Substring(u"ab", 2, 0), u"");
  EXPECT_EQ(Substring(u"abcd", 1, 2), u"bc");
  EXPECT_EQ(Substring(u"abcd", 0, 4), u"abcd");
  EXPECT_EQ(Substring(u"x" + kPair, 1, 2), kPair);

  struct Refusal {
    std::int32_t start, length;
    std::u16string paramName, shown;
  };
  // The sum is checked last. In the final row it does not fit 32 bits: wrapped, it would be -2 and
  // look small enough, so the check has to refuse it without wrapping.
  const std::vector<Refusal> refusals = {
      {-1, -1, u"length", u"< 0\nParameter name: length"},  // length is checked first
      {-1, 0, u"startIndex", u"< 0\nParameter name: startIndex"},
      {1, 2, u"startIndex + length > this.length",
       u"Argument is out of range.\nParameter name: startIndex + length > this.length"},
      {3, 0, u"startIndex + length > this.length",
       u"Argument is out of range.\nParameter name: startIndex + length > this.length"},
      {INT32_MAX, INT32_MAX, u"startIndex + length > this.length",
       u"Argument is out of range.\nParameter name: startIndex + length > this.length"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(testing::Message() << r.start << "," << r.length);
    const auto e = CatchExactly<ArgumentOutOfRangeException>([&] { Substring(u"ab", r.start, r.length); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ParamName(), r.paramName);
    EXPECT_EQ(e->Message(), r.shown);
  }
}

TEST(StringTest, ThinValueClass) {
  const String a(u"ab");
  // Takes the first two units of abc, which makes it equal to a.
  const String b(u"abc", 2);
  const String c(3, u'x');
  // A null pointer makes an empty string; the cast picks the pointer constructor.
  const String fromNull(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(a, b);
  EXPECT_EQ(c.str(), u"xxx");
  EXPECT_EQ(fromNull.length(), 0u);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(c > a);
  EXPECT_TRUE(a <= b && a >= b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a == u"ab");
  EXPECT_TRUE(u"ab" == a);
  // Mixes a character, a literal and another String in one chain, so each + must give something
  // the next one accepts.
  String d = a + u'/' + u"c" + c;
  EXPECT_EQ(d.str(), u"ab/cxxx");
  d += u'!';
  d += u"?";
  d += std::u16string(u"#");
  EXPECT_EQ(d.str(), u"ab/cxxx!?#");
  EXPECT_EQ(d[0], u'a');
  EXPECT_EQ((u'<' + a).str(), u"<ab");
  // A String can be bound directly to a const std::u16string&, so it can be passed where the
  // standard string is expected.
  const std::u16string& plain = d;
  EXPECT_EQ(plain.size(), d.length());
}

}  // namespace
