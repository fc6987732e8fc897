// The pure helpers of the disc formats (datadisc/format/), as tables: byte
// orders, calendar fields, UDF and ISO 9660 recording dates, CS0 read back, and
// the lengths of the variable records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datadisc/format/Bytes.h"
#include "datadisc/format/Iso9660.h"
#include "datadisc/format/Udf.h"
#include "datadisc/tree/Text.h"

namespace {

using namespace quarn::datadisc;
using Bytes = std::vector<std::uint8_t>;

TEST(FormatHelpersTest, NumbersGoInTheByteOrderTheirHelperNames) {
  struct Case {
    const char* helper;
    // One signature lets helpers of different widths share a table. The lambdas capture nothing,
    // so they convert to plain function pointers, and each one narrows the 64-bit value to the
    // width its helper takes.
    void (*put)(std::uint8_t*, std::uint64_t);
    std::uint64_t value;
    // Its size also states the width of the field, since the buffer below is sized from it.
    Bytes expected;
  };
  // No byte repeats within a value, so a swapped or misplaced byte cannot go unnoticed. The
  // PutBoth helpers store the number twice, little-endian first and then big-endian, so PutBoth16
  // fills four bytes.
  const Case cases[] = {
      {"Put16LE",
       [](std::uint8_t* p, std::uint64_t v) { Put16LE(p, static_cast<std::uint16_t>(v)); },
       0x1234,
       {0x34, 0x12}},
      {"Put16BE",
       [](std::uint8_t* p, std::uint64_t v) { Put16BE(p, static_cast<std::uint16_t>(v)); },
       0x1234,
       {0x12, 0x34}},
      {"PutBoth16",
       [](std::uint8_t* p, std::uint64_t v) { PutBoth16(p, static_cast<std::uint16_t>(v)); },
       0x1234,
       {0x34, 0x12, 0x12, 0x34}},
      {"Put32LE",
       [](std::uint8_t* p, std::uint64_t v) { Put32LE(p, static_cast<std::uint32_t>(v)); },
       0x12345678,
       {0x78, 0x56, 0x34, 0x12}},
      {"Put32BE",
       [](std::uint8_t* p, std::uint64_t v) { Put32BE(p, static_cast<std::uint32_t>(v)); },
       0x12345678,
       {0x12, 0x34, 0x56, 0x78}},
      {"PutBoth32",
       [](std::uint8_t* p, std::uint64_t v) { PutBoth32(p, static_cast<std::uint32_t>(v)); },
       0x12345678,
       {0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78}},
      {"Put64LE",
       [](std::uint8_t* p, std::uint64_t v) { Put64LE(p, v); },
       0x0102030412345678ull,
       {0x78, 0x56, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01}},
  };
  for (const Case& c : cases) {
    // The buffer is one byte longer than the field, so that a write past it shows.
    Bytes buffer(c.expected.size() + 1, 0xEE);
    c.put(buffer.data(), c.value);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 1), c.expected) << c.helper;
    EXPECT_EQ(buffer.back(), 0xEE) << c.helper << " wrote past its field";
  }
}

TEST(FormatHelpersTest, NumbersReadBackInTheirByteOrder) {
  // The bytes ascend so that each result shows which byte landed where: Get16LE takes 0x01 as the
  // low byte and 0x02 as the high one, giving 0x0201. The last byte has its top bit set, to
  // exercise bit 63 of the 64-bit read.
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(Get16LE(bytes), 0x0201);
  EXPECT_EQ(Get32LE(bytes), 0x04030201u);
  EXPECT_EQ(Get32BE(bytes), 0x01020304u);
  EXPECT_EQ(Get64LE(bytes), 0x8807060504030201ull);
  // A round trip alone would pass if writer and reader shared the same wrong order; the literal
  // values above and in the previous test pin the order itself. This loop adds zero, values with
  // high bits set and the 32-bit maximum.
  for (const std::uint32_t value : {0u, 1u, 0x80u, 0xFFFFu, 0x12345678u, 0xFFFFFFFFu}) {
    std::uint8_t le[4], be[4];
    Put32LE(le, value);
    Put32BE(be, value);
    EXPECT_EQ(Get32LE(le), value);
    EXPECT_EQ(Get32BE(be), value);
  }
}

TEST(FormatHelpersTest, SecondsAndCalendarFieldsConvertBothWays) {
  struct Case {
    // Counted from 1970-01-01 00:00:00 and negative before it. The conversion has to round down to
    // the day: -1 is second 86399 of the day before, not a negative time on 1 January.
    std::int64_t seconds;
    CivilTime civil;
  };
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {-86400, {1969, 12, 31, 0, 0, 0}},
      {68169600, {1972, 2, 29, 0, 0, 0}},   // a leap day
      {951782400, {2000, 2, 29, 0, 0, 0}},  // a leap day of a year divisible by 400
      {951868800, {2000, 3, 1, 0, 0, 0}},
      {1700000000, {2023, 11, 14, 22, 13, 20}},
      {4102444799, {2099, 12, 31, 23, 59, 59}},
      {4107542400, {2100, 3, 1, 0, 0, 0}},   // 2100 has no 29 February
      {-2208988800, {1900, 1, 1, 0, 0, 0}},  // the earliest year ISO 9660 dates hold
      {253402300799, {9999, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    const CivilTime t = ToCivil(c.seconds);
    const int got[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    const int want[] = {c.civil.year, c.civil.month, c.civil.day, c.civil.hour, c.civil.minute, c.civil.second};
    // The index in the message names the failing field, from 0 for the year to 5 for the second.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << c.seconds << " field " << i;
    EXPECT_EQ(FromCivil(c.civil), c.seconds);
  }
}

TEST(FormatHelpersTest, UdfTimestampsRecordUtcFields) {
  struct Case {
    std::int64_t seconds;
    // The year is a little-endian 16-bit number in the third and fourth bytes: 0xE7, 0x07 is
    // 0x07E7, or 2023. Month, day, hour, minute and second follow in one byte each.
    Bytes expected;  // the 12 bytes of the timestamp (ECMA-167 1/7.3)
  };
  const Case cases[] = {
      {0, {0x00, 0x10, 0xB2, 0x07, 1, 1, 0, 0, 0, 0, 0, 0}},
      {1700000000, {0x00, 0x10, 0xE7, 0x07, 11, 14, 22, 13, 20, 0, 0, 0}},
      {951782400, {0x00, 0x10, 0xD0, 0x07, 2, 29, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    udf::Timestamp field;
    // The filler makes any byte that PutTimestamp leaves unwritten differ from the zeros expected
    // there.
    std::memset(&field, 0xEE, sizeof(field));
    udf::PutTimestamp(&field, c.seconds);
    // Comparing raw bytes checks the layout of the struct as well as its values; padding that made
    // it larger than 12 bytes would fail too.
    Bytes got(sizeof(field));
    std::memcpy(got.data(), &field, sizeof(field));
    EXPECT_EQ(got, c.expected) << c.seconds;
  }
}

TEST(FormatHelpersTest, IsoDirectoryRecordsCarryTheSevenByteDate) {
  struct Case {
    std::int64_t seconds;
    // One byte holds the year, so 2023 is stored as 123 and 1900 as 0.
    Bytes expected;  // years since 1900, month, day, hour, minute, second, offset (ECMA-119 9.1.5)
  };
  const Case cases[] = {
      {0, {70, 1, 1, 0, 0, 0, 0}},
      {1700000000, {123, 11, 14, 22, 13, 20, 0}},
      {-2208988800, {0, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::uint8_t record[64] = {};
    const std::size_t length = iso9660::PutDirectoryRecord(record, {'A'}, 20, 2048, false, c.seconds);
    // The one-byte identifier gives 33 + 1 = 34, already even, so no padding is added.
    ASSERT_EQ(length, 34u);
    // The date takes bytes 18 to 24 of the record; the end of the range is exclusive.
    EXPECT_EQ(Bytes(record + 18, record + 25), c.expected) << c.seconds;
  }
}

TEST(FormatHelpersTest, Cs0ReadsBackAsUtf8) {
  struct Case {
    // The first byte is the compression id, which sets how many bytes make a character; the
    // characters follow it. No bytes at all, without even an id, decode successfully to an empty
    // string.
    Bytes recorded;
    bool ok;
    std::string utf8;
  };
  const Case cases[] = {
      {{}, true, ""},
      {{8, 'V', 'I', 'D', 'E', 'O'}, true, "VIDEO"},
      {{8, 0xE9}, true, "\xC3\xA9"},                         // é, one byte per character
      {{16, 0x00, 'a', 0x20, 0xAC}, true, "a\xE2\x82\xAC"},  // a€, big-endian units
      {{254, 'x'}, true, "x"},                               // the 8-bit id of UDF 2.50 alike
      {{255, 0x4E, 0x2D}, true, "\xE4\xB8\xAD"},             // 中, the 16-bit id of UDF 2.50 alike
      {{16, 0x00, 'a', 0x20}, false, ""},                    // half a 16-bit unit
      {{7, 'a'}, false, ""},                                 // no compression id this reader knows
  };
  for (const Case& c : cases) {
    // The old content shows that a successful decode replaces the string instead of appending to
    // it, even when the result is empty. After a failure the content is not checked.
    std::string utf8 = "left over";
    EXPECT_EQ(udf::DecodeCs0(c.recorded.data(), c.recorded.size(), &utf8), c.ok) << c.utf8;
    if (c.ok) {
      EXPECT_EQ(utf8, c.utf8);
    }
  }
  // The names cover ASCII, a character that still fits in one byte, characters that need 16 bits,
  // and one outside the 16-bit range. The last is a surrogate pair in UTF-16, so its two units
  // must be joined into one four-byte UTF-8 sequence and split again on the way back.
  for (const std::u16string& name : {std::u16string(u"VTS_01_1.VOB"), std::u16string(u"caf\u00e9"),
                                     std::u16string(u"\u4e2d\u6587"), std::u16string(u"\U0001F600")}) {
    const Bytes recorded = udf::EncodeCs0(name);
    std::string utf8;
    ASSERT_TRUE(udf::DecodeCs0(recorded.data(), recorded.size(), &utf8));
    std::u16string back;
    ASSERT_TRUE(DecodeUtf8(utf8, &back));
    EXPECT_EQ(back, name);
  }
}

TEST(FormatHelpersTest, VariableRecordLengths) {
  struct Case {
    std::size_t identifierLength;
    std::size_t directoryRecord;  // 33 + identifier, padded to even (ECMA-119 9.1.12)
    std::size_t pathTableRecord;  // 8 + identifier, padded to even (ECMA-119 9.4.6)
    std::size_t fileIdentifier;   // 38 + identifier, padded to 4 (ECMA-167 4/14.4.9)
  };
  // With an identifier of 3 bytes, 33 + 3 = 36 stays as it is, 8 + 3 = 11 becomes 12, and 38 + 3 =
  // 41 becomes 44. The 255 row gives lengths above 255, so a result cut to one byte would fail.
  const Case cases[] = {
      {0, 34, 8, 40}, {1, 34, 10, 40}, {2, 36, 10, 40}, {3, 36, 12, 44}, {12, 46, 20, 52}, {255, 288, 264, 296},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iso9660::DirectoryRecordLength(c.identifierLength), c.directoryRecord) << c.identifierLength;
    EXPECT_EQ(iso9660::PathTableRecordLength(c.identifierLength), c.pathTableRecord) << c.identifierLength;
    EXPECT_EQ(udf::FileIdentifierLength(c.identifierLength), c.fileIdentifier) << c.identifierLength;
  }
}

TEST(FormatHelpersTest, ExtentsOfALongFile) {
  struct Case {
    std::uint64_t size;
    std::uint64_t extents;
    bool fitsInFileEntry;
  };
  // Held in 64 bits so that the products below do not wrap, and taken from the constant so that
  // the rows stay on the boundary if it changes.
  const std::uint64_t limit = udf::kMaxExtentLength;
  const Case cases[] = {
      {0, 0, true},
      {1, 1, true},
      {limit, 1, true},
      {limit + 1, 2, true},
      {4 * limit, 4, true},
      {234 * limit, 234, true},  // the 176-byte file entry and 234 short_ads fill its 2048-byte block
      {234 * limit + 1, 235, false},
  };
  for (const Case& c : cases) {
    // The count is the size divided by the limit, rounded up: one byte past the limit needs a
    // second extent, and an empty file needs none.
    EXPECT_EQ(udf::ExtentCount(c.size), c.extents) << c.size;
    // What must fit is the list of descriptors, not the data. A short_ad takes 8 bytes, so 176 +
    // 234 * 8 = 2048 just fits, while a 235th would need 2056.
    EXPECT_EQ(udf::FitsInFileEntry(c.size), c.fitsInFileEntry) << c.size;
  }
}

}  // namespace
