// The format building blocks of the image writer: CRC, CS0, tag, names and
// record order of ISO 9660 and Joliet, allocation descriptors of long files.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "datadisc/format/Bytes.h"
#include "datadisc/format/Iso9660.h"
#include "datadisc/format/Udf.h"
#include "support/ImageCheck.h"

namespace {

using namespace quarn::datadisc;

TEST(ImageFormatTest, CrcMatchesEcmaExampleAndIndependentTable) {
  // ECMA-167 7.2.6 gives this example: the CRC of #70 #6A #77 is #3299.
  const std::uint8_t example[] = {0x70, 0x6A, 0x77};
  EXPECT_EQ(udf::Crc(example, sizeof(example)), 0x3299);
  std::vector<std::uint8_t> bytes(4000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 3));
  for (std::size_t length : {0u, 1u, 17u, 496u, 4000u}) {
    EXPECT_EQ(udf::Crc(bytes.data(), length), testsupport::EcmaCrc(bytes.data(), length)) << length;
  }
}

TEST(ImageFormatTest, TagChecksumCrcAndLocation) {
  std::vector<std::uint8_t> d(512, 0);
  d[100] = 0x5A;
  udf::FinishTag(d.data(), udf::kTagAnchor, 256, 512);
  EXPECT_EQ(Get16LE(d.data()), 2);
  EXPECT_EQ(Get16LE(d.data() + 2), 2);
  EXPECT_EQ(Get16LE(d.data() + 10), 496);
  EXPECT_EQ(Get16LE(d.data() + 8), testsupport::EcmaCrc(d.data() + 16, 496));
  EXPECT_EQ(Get32LE(d.data() + 12), 256u);
  std::uint8_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    if (i != 4) sum = static_cast<std::uint8_t>(sum + d[i]);
  }
  EXPECT_EQ(d[4], sum);
}

TEST(ImageFormatTest, Cs0AndDstrings) {
  EXPECT_EQ(udf::EncodeCs0(u"AB"), (std::vector<std::uint8_t>{8, 'A', 'B'}));
  EXPECT_EQ(udf::EncodeCs0(u"\u00e9"), (std::vector<std::uint8_t>{8, 0xE9}));
  EXPECT_EQ(udf::EncodeCs0(u"a\u20ac"), (std::vector<std::uint8_t>{16, 0x00, 'a', 0x20, 0xAC}));
  EXPECT_TRUE(udf::EncodeCs0(u"").empty());

  std::uint8_t field[32] = {};
  udf::PutDstring(field, sizeof(field), u"MOVIE");
  EXPECT_EQ(field[0], 8);
  EXPECT_EQ(std::memcmp(field + 1, "MOVIE", 5), 0);
  EXPECT_EQ(field[31], 6);  // compression id + 5 characters

  // A 16-bit label is cut at whole characters: 31 bytes hold the id and 15 characters.
  std::uint8_t wide[32] = {};
  udf::PutDstring(wide, sizeof(wide), std::u16string(40, u'\u4e2d'));
  EXPECT_EQ(wide[0], 16);
  EXPECT_EQ(wide[31], 31);
}

// What a 32-byte and a 128-byte dstring keep of a label: 8-bit CS0 wherever the
// kept characters all lie below 256, so that a Latin-1 label keeps 30 of them.
TEST(ImageFormatTest, DstringsKeepTheLongerOfTheEightAndSixteenBitForms) {
  struct Case {
    std::u16string text;
    std::size_t field;
    std::u16string kept;
    std::uint8_t compression;
  };
  const std::u16string latin = u"ÉTÉ À LA PLAGE DE SAINT-MALO 2020 ET PLUS";  // 41 characters
  const std::vector<Case> cases = {
      {u"MOVIE", 32, u"MOVIE", 8},
      {latin, 32, latin.substr(0, 30), 8},
      {latin, 128, latin, 8},
      {u"My Movie (2020) été — 日本", 32, u"My Movie (2020) été ", 8},
      {u"日本語のタイトル", 32, u"日本語のタイトル", 16},
      {std::u16string(20, u'中'), 32, std::u16string(15, u'中'), 16},
      {u"ab中" + std::u16string(70, u'x'), 128, u"ab中" + std::u16string(60, u'x'), 16},
      // A surrogate pair is kept whole or left out.
      {std::u16string(14, u'中') + u"😀", 32, std::u16string(14, u'中'), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(udf::DstringText(c.text, c.field), c.kept);
    std::vector<std::uint8_t> field(c.field, 0);
    udf::PutDstring(field.data(), field.size(), c.text);
    EXPECT_EQ(field[0], c.compression);
    EXPECT_EQ(field.back(), 1 + c.kept.size() * (c.compression / 8));
  }
}

TEST(ImageFormatTest, LabelsOfTheIsoSides) {
  struct Case {
    std::u16string label;
    std::string levelOne;
    std::u16string joliet;
  };
  const std::vector<Case> cases = {
      {u"PAL-MENU", "PAL_MENU", u"PAL-MENU"},
      {u"My Movie (2020) été — 日本", "MY_MOVIE__2020__ETE_____", u"My Movie (2020)"},
      {u"日本語のタイトル", "________", u"日本語のタイトル"},
      {u"Straße Æon Łódź", "STRASSE_AEON_LODZ", u"Straße Æon Łódź"},
      // 42 characters: 32 in ISO 9660; a letter that needs two is left out where only one place is left.
      {std::u16string(31, u'a') + u"ß" + std::u16string(10, u'b'), std::string(31, 'A'), std::u16string(16, u'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iso9660::LevelOneLabel(c.label), c.levelOne);
    EXPECT_EQ(iso9660::JolietLabel(c.label), c.joliet);
  }
}

TEST(ImageFormatTest, LongFileTakesContiguousExtents) {
  struct Case {
    std::uint64_t size;
    std::vector<std::uint32_t> lengths;
  };
  const std::uint32_t max = udf::kMaxExtentLength;
  const std::vector<Case> cases = {
      {0, {}},
      {1, {1}},
      {max, {max}},
      {static_cast<std::uint64_t>(max) + 1, {max, 1}},
      {3ull * max + 5, {max, max, max, 5}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> block(2048, 0);
    udf::FileEntryInfo info;
    info.size = c.size;
    info.firstBlock = 1000;
    ASSERT_TRUE(udf::WriteFileEntry(block.data(), 7, info));
    ASSERT_EQ(Get32LE(block.data() + 172), c.lengths.size() * 8) << c.size;
    std::uint32_t next = 1000;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      EXPECT_EQ(Get32LE(block.data() + 176 + 8 * i), c.lengths[i]) << c.size << " extent " << i;
      EXPECT_EQ(Get32LE(block.data() + 180 + 8 * i), next) << c.size << " extent " << i;
      next += max / 2048;
    }
    EXPECT_EQ(Get64LE(block.data() + 56), c.size);
    EXPECT_EQ(Get16LE(block.data() + 8), testsupport::EcmaCrc(block.data() + 16, 160 + c.lengths.size() * 8));
  }
}

TEST(ImageFormatTest, LevelOneNames) {
  struct Case {
    std::u16string name;
    bool folder;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {u"VIDEO_TS.IFO", false, "VIDEO_TS.IFO;1"},
      {u"VTS_01_1.VOB", false, "VTS_01_1.VOB;1"},
      {u"video_ts.bup", false, "VIDEO_TS.BUP;1"},
      {u"VIDEO_TS", true, "VIDEO_TS"},
      {u"notes.text", false, "NOTES.TEX;1"},
      {u"README", false, "README.;1"},
      {u"a very long name.tar.gz", false, "A_VERY_L.GZ;1"},
      {u".hidden", false, "_.HID;1"},
      {u"caf\u00e9 cr\u00e8me", false, "CAFE_CRE.;1"},  // accents dropped
      {u"Stra\u00dfe.m\u00f6v", false, "STRASSE.MOV;1"},
      {u"\u00c6on \u00fe", true, "AEON_TH"},
      {u"\u65e5\u672c.txt", false, "__.TXT;1"},  // no Latin letter to stand for them
      {u"photos.2024", true, "PHOTOS_2"},
      {u"\U0001F600.txt", false, "_.TXT;1"},           // one '_' for the surrogate pair
      {u"abcdefg\u00c6.txt", false, "ABCDEFG.TXT;1"},  // "AE" does not fit in the eighth place
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iso9660::LevelOneName(c.name, c.folder), c.expected);
  }
  // Names that collide in one directory: the most faithfully recorded keeps
  // its name (unchanged, then only upper-cased), the others get numbered
  // bases in the order they come, past every name an entry records as its own.
  const std::vector<iso9660::RecordedName> recorded = iso9660::NameDirectory({
      {u"notes.text", false},
      {u"NOTES.TEXT", false},
      {u"notes.tex", false},
      {u"notes1.tex", false},
      {u"longname", true},
      {u"LongName", true},
      {u"other", false},
      {u"a*", false},
      {u"a_", false},
      {u"readme", false},
      {u"README", false},
  });
  const std::vector<std::string> levelOne = {
      "NOTES2.TEX;1", "NOTES3.TEX;1", "NOTES.TEX;1", "NOTES1.TEX;1", "LONGNAME",  "LONGNAM1",
      "OTHER.;1",     "A_1.;1",       "A_.;1",       "README1.;1",   "README.;1",
  };
  ASSERT_EQ(recorded.size(), levelOne.size());
  for (std::size_t i = 0; i < levelOne.size(); ++i) EXPECT_EQ(recorded[i].levelOne, levelOne[i]) << i;
  // Many collisions stay unique (and cheap: numbering resumes where it stopped).
  std::vector<iso9660::NameRequest> many;
  for (int i = 0; i < 2000; ++i) many.push_back({u"file number " + std::u16string(1, u'a' + i % 26) + u".bin", false});
  std::set<std::string> seen;
  for (const iso9660::RecordedName& name : iso9660::NameDirectory(many)) EXPECT_TRUE(seen.insert(name.levelOne).second);
}

TEST(ImageFormatTest, JolietNames) {
  const std::u16string seventy(70, u'x');
  struct Case {
    std::u16string name;
    bool folder;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {u"My Movie.mkv", false, u"My Movie.mkv;1"}, {u"Fotos 2024", true, u"Fotos 2024"},
      {u"what?:*.txt", false, u"what___.txt;1"},   {seventy + u".txt", false, std::u16string(58, u'x') + u".txt;1"},
      {seventy, true, std::u16string(64, u'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iso9660::JolietName(c.name, c.folder), c.expected);
  }
  const std::u16string cut = std::u16string(58, u'x') + u".txt;1";
  const std::vector<iso9660::RecordedName> recorded = iso9660::NameDirectory({
      {seventy + u".txt", false},
      {seventy + u"y.txt", false},  // cuts to the same name
      {u"Fotos", true},
      {u"a*", false},  // "a_" records this one's name as it is
      {u"a_", false},
  });
  const std::vector<std::u16string> joliet = {
      cut, std::u16string(56, u'x') + u"~1.txt;1", u"Fotos", u"a_~1;1", u"a_;1",
  };
  ASSERT_EQ(recorded.size(), joliet.size());
  for (std::size_t i = 0; i < joliet.size(); ++i) {
    EXPECT_EQ(recorded[i].joliet, joliet[i]) << i;
    EXPECT_LE(recorded[i].joliet.size(), iso9660::kJolietMaxUnits);
  }
}

TEST(ImageFormatTest, LevelOneRecordOrder) {
  // ISO 9660 9.3: base names padded with spaces, then extensions; so "A" sorts
  // before "A-" although '.' > '-' in a plain byte comparison.
  struct Case {
    std::string first, second;
  };
  const std::vector<Case> cases = {
      {"A.B;1", "A-.B;1"},
      {"VIDEO_TS.BUP;1", "VIDEO_TS.IFO;1"},
      {"VIDEO_TS.VOB;1", "VTS_01_0.BUP;1"},
      {"AUDIO_TS", "VIDEO_TS"},
      {"X.;1", "X.A;1"},
      {"AB.Z;1", "ABC.A;1"},
      {"A.B;2", "A.B;1"},          // the higher version first
      {"A\x7F.B;1", "A\x80.B;1"},  // bytes compare unsigned
      {"A;1", "A.B;1"},            // no extension is one of spaces
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(iso9660::LevelOneLess(c.first, c.second)) << c.first << " < " << c.second;
    EXPECT_FALSE(iso9660::LevelOneLess(c.second, c.first)) << c.second << " < " << c.first;
  }
  // Names equal once padded sort neither way.
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"A.B;1", "A.B;1"}, {"A .B;1", "A.B;1"}, {"A.B ;1", "A.B;1"}, {"AUDIO_TS", "AUDIO_TS"}}) {
    EXPECT_FALSE(iso9660::LevelOneLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(iso9660::LevelOneLess(b, a)) << b << " < " << a;
  }
}

}  // namespace
