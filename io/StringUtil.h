// Wide-string utilities shared by the whole library.
//
// Strings are UTF-16 (std::u16string); comparisons are by code unit. Every
// function works on copies and returns a new string, except Split (appends to a
// list) and the in-place ToUpper. Indexes are 32-bit signed; -1 means "not found".
// Nothing here keeps state. Surrogate pairs are never split by the trimming,
// searching and joining functions: they only cut at code units they were asked
// to find, and no character they look for is a surrogate.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace quarn {

// The blank set of the trim functions: space, tab, carriage return, line feed.
extern const std::u16string TrimChars;
// The directory separator as a one-character string (a backslash).
extern const std::u16string DirectorySeparatorString;

// The maximum number of characters that Format produces; longer texts are cut.
constexpr int kFormatLimit = 1024;

// One argument of Format, captured with its type so that a conversion can never
// read an argument of another width.
class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, WideText, NarrowText, Char };

  template <typename T, typename std::enable_if<std::is_integral<T>::value && std::is_signed<T>::value &&
                                                    !std::is_same<T, char>::value,
                                                int>::type = 0>
  FormatArg(T value) : kind_(Kind::Signed), signed_(value) {}  // NOLINT(google-explicit-constructor)
  template <typename T, typename std::enable_if<std::is_integral<T>::value && std::is_unsigned<T>::value &&
                                                    !std::is_same<T, bool>::value && !std::is_same<T, char16_t>::value,
                                                int>::type = 0>
  FormatArg(T value) : kind_(Kind::Unsigned), unsigned_(value) {}  // NOLINT(google-explicit-constructor)
  FormatArg(char16_t c) : kind_(Kind::Char), unsigned_(c) {}  // NOLINT(google-explicit-constructor)
  FormatArg(const char16_t* text) : kind_(Kind::WideText), wide_(text) {}  // NOLINT(google-explicit-constructor)
  FormatArg(const std::u16string& text)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::WideText), wide_(text.c_str()) {}
  FormatArg(const char* text) : kind_(Kind::NarrowText), narrow_(text) {}  // NOLINT(google-explicit-constructor)

  Kind kind() const { return kind_; }
  std::int64_t AsSigned() const;
  std::uint64_t AsUnsigned() const;
  const char16_t* wide() const { return wide_; }
  const char* narrow() const { return narrow_; }

 private:
  Kind kind_;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  const char16_t* wide_ = nullptr;
  const char* narrow_ = nullptr;
};

// printf-style formatting over UTF-16, with the conversions of the run-time
// library's wide printf: %d %i %u %x %X %o %c %s %%, flags "-+ 0#", width and
// precision (also '*'), length modifiers (h, l, ll, I64, z, j, t) accepted and
// ignored because each argument carries its own width. %s takes a wide string;
// a narrow one is widened byte by byte. A conversion without a matching
// argument, or an unknown conversion, is copied as written. The result is cut
// at kFormatLimit characters (a surrogate pair at the cut is cut with it, as the
// fixed buffer would). Never fails.
//   Format(u"%02i", 3)                  => u"03"
//   Format(u"IO Error %d. Path: %s", 5, u"C:\\x") => u"IO Error 5. Path: C:\\x"
std::u16string FormatArgs(const std::u16string& format, const FormatArg* args, std::size_t count);

template <typename... Args>
std::u16string Format(const std::u16string& format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatArgs(format, list, sizeof...(Args));
}

// Blank removal (TrimChars only; a no-break space is not blank).
std::u16string TrimStart(const std::u16string& s);
std::u16string TrimEnd(const std::u16string& s);
std::u16string Trim(const std::u16string& s);

// Every oldChar replaced by newChar; the length stays.
std::u16string Replace(const std::u16string& s, char16_t oldChar, char16_t newChar);

// Upper case by the run-time library's mapping of the current locale.
std::u16string ToUpper(const std::u16string& s);
std::string ToUpper(const std::string& s);
void ToUpperInPlace(std::u16string& s);
void ToUpperInPlace(std::string& s);

// Appends the runs of characters not in `separators` to `tokens` (not cleared).
//   Split(u"\\a\\\\b\\", tokens, u"\\") appends u"a", u"b"
void Split(const std::u16string& s, std::vector<std::u16string>& tokens, const std::u16string& separators);

// parts[first] .. parts[min(end, size) - 1] joined with separator; empty when
// first is past the last element.
std::u16string Join(const std::u16string& separator, const std::vector<std::u16string>& parts, std::size_t first,
                    std::size_t end);

// Index of the first character of s that occurs in the zero-terminated set, or -1.
std::int32_t IndexOfAny(const std::u16string& s, const char16_t* chars);

// Last ch at or before startIndex. Throws ArgumentOutOfRangeException
// ("startIndex", "< 0 || >= str.length()") unless 0 <= startIndex < length
// (an empty s with startIndex 0 gives -1).
std::int32_t LastIndexOf(const std::u16string& s, char16_t ch, std::int32_t startIndex);
// Last occurrence of value starting at or before startIndex (-1: from the end).
// Throws ArgumentOutOfRangeException ("startIndex", "< 0 || > str.length()")
// when startIndex < -1 or > length.
std::int32_t LastIndexOf(const std::u16string& s, const std::u16string& value, std::int32_t startIndex);

// The `length` characters from startIndex, checked: length < 0, then startIndex < 0
// (ArgumentOutOfRangeException "< 0" naming the parameter), then
// startIndex > size - length (one-argument form "startIndex + length > this.length").
std::u16string Substring(const std::u16string& s, std::int32_t startIndex, std::int32_t length);

// A thin value class around the wide string; it adds no behaviour of its own.
class String {
 public:
  String() = default;
  String(const std::u16string& s) : value_(s) {}  // NOLINT(google-explicit-constructor)
  String(const char16_t* s) : value_(s ? s : u"") {}  // NOLINT(google-explicit-constructor)
  String(const char16_t* s, std::size_t count) : value_(s, count) {}
  String(std::size_t count, char16_t c) : value_(count, c) {}

  String& operator=(const std::u16string& s) { value_ = s; return *this; }
  String& operator=(const char16_t* s) { value_ = s ? s : u""; return *this; }

  String& operator+=(const String& s) { value_ += s.value_; return *this; }
  String& operator+=(const std::u16string& s) { value_ += s; return *this; }
  String& operator+=(const char16_t* s) { value_ += s; return *this; }
  String& operator+=(char16_t c) { value_ += c; return *this; }

  char16_t& operator[](std::size_t i) { return value_[i]; }
  const char16_t& operator[](std::size_t i) const { return value_[i]; }
  std::size_t length() const { return value_.length(); }
  const char16_t* c_str() const { return value_.c_str(); }
  const std::u16string& str() const { return value_; }
  operator const std::u16string&() const { return value_; }  // NOLINT(google-explicit-constructor)

  friend String operator+(const String& a, const String& b) { return String(a.value_ + b.value_); }
  friend String operator+(const String& a, const char16_t* b) { return String(a.value_ + b); }
  friend String operator+(const char16_t* a, const String& b) { return String(a + b.value_); }
  friend String operator+(const String& a, char16_t b) { return String(a.value_ + b); }
  friend String operator+(char16_t a, const String& b) { return String(a + b.value_); }

  friend bool operator==(const String& a, const String& b) { return a.value_ == b.value_; }
  friend bool operator!=(const String& a, const String& b) { return a.value_ != b.value_; }
  friend bool operator<(const String& a, const String& b) { return a.value_ < b.value_; }
  friend bool operator<=(const String& a, const String& b) { return a.value_ <= b.value_; }
  friend bool operator>(const String& a, const String& b) { return a.value_ > b.value_; }
  friend bool operator>=(const String& a, const String& b) { return a.value_ >= b.value_; }

 private:
  std::u16string value_;
};

}  // namespace quarn
