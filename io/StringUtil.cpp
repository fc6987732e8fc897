/*
 * Formats text printf-style from tagged arguments and supplies helpers for trimming, splitting,
 * joining, searching and cutting strings. FormatArgs walks the format once, parses each directive
 * into a Directive and hands its value to FormatInteger or FormatText, which build the text and
 * leave alignment to Pad. Because an argument carries its kind, a mismatched conversion changes
 * what is printed but does not read a number as a pointer. The searches answer -1 when nothing is
 * found, while positions out of range throw.
 */
#include "io/StringUtil.h"

#include <algorithm>

#include "io/Exception.h"
#include "platform/Platform.h"

namespace quarn {

const std::u16string TrimChars = u" \t\r\n";
const std::u16string DirectorySeparatorString = u"\\";

// --- Format -------------------------------------------------------------------

std::int64_t FormatArg::AsSigned() const {
  // Text kinds fall to the default and read as 0, so a string under %d prints 0 instead of its
  // pointer.
  switch (kind_) {
    case Kind::Signed: return signed_;
    case Kind::Unsigned:
    case Kind::Char: return static_cast<std::int64_t>(unsigned_);
    default: return 0;
  }
}

std::uint64_t FormatArg::AsUnsigned() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<std::uint64_t>(signed_);
    case Kind::Unsigned:
    case Kind::Char: return unsigned_;
    default: return 0;
  }
}

namespace {

// One parsed % directive; -1 in width or precision means not given, which for precision differs
// from 0.
struct Directive {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = -1;
  int precision = -1;
  char16_t conversion = 0;
};

// The body must start with signLength characters of sign or prefix. "%08d" with -42 has the body
// "-42" and signLength 1, so five zeros go in after the minus: "-0000042". Left alignment wins
// over zeros, as in printf.
void Pad(std::u16string& out, const std::u16string& body, const Directive& directive, std::size_t signLength) {
  const std::size_t width = directive.width < 0 ? 0 : static_cast<std::size_t>(directive.width);
  if (body.size() >= width) {
    out += body;
  } else if (directive.left) {
    out += body;
    out.append(width - body.size(), u' ');
  } else if (directive.zero) {
    // Zeros go between the sign (or 0x prefix) and the digits.
    out.append(body, 0, signLength);
    out.append(width - body.size(), u'0');
    out.append(body, signLength, std::u16string::npos);
  } else {
    out.append(width - body.size(), u' ');
    out += body;
  }
}

std::u16string Digits(std::uint64_t value, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string text;
  // Runs at least once, so that 0 gives "0" and not an empty string.
  do {
    text.insert(text.begin(), static_cast<char16_t>(digits[value % base]));
    value /= base;
  } while (value != 0);
  return text;
}

void FormatInteger(std::u16string& out, const FormatArg& arg, Directive directive) {
  std::u16string prefix;
  std::uint64_t magnitude = 0;
  unsigned base = 10;
  const bool upper = directive.conversion == u'X';
  if (directive.conversion == u'd' || directive.conversion == u'i') {
    const std::int64_t value = arg.AsSigned();
    // The negation is done unsigned because the smallest 64-bit value has the magnitude 2^63,
    // which no signed form can hold.
    magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0) prefix = u"-";
    else if (directive.plus) prefix = u"+";
    else if (directive.space) prefix = u" ";
  } else {
    magnitude = arg.AsUnsigned();
    if (arg.kind() == FormatArg::Kind::Signed && arg.AsSigned() < 0) {
      // A negative value printed unsigned shows its 32-bit pattern when it fits in 32 bits, as printf does.
      const std::int64_t value = arg.AsSigned();
      // -1 under %x becomes ffffffff; anything below INT32_MIN keeps its 64-bit pattern.
      if (value >= INT32_MIN) magnitude = static_cast<std::uint32_t>(value);
    }
    if (directive.conversion == u'x' || directive.conversion == u'X') base = 16;
    if (directive.conversion == u'o') base = 8;
    if (directive.alt && magnitude != 0 && base == 16) prefix = upper ? u"0X" : u"0x";
  }
  std::u16string digits = Digits(magnitude, base, upper);
  if (directive.precision >= 0) {
    // As in printf, a precision switches zero padding off: 7 under "%05.3d" is "007" after two
    // spaces.
    directive.zero = false;
    if (directive.precision == 0 && magnitude == 0) digits.clear();
    if (digits.size() < static_cast<std::size_t>(directive.precision))
      digits.insert(0, static_cast<std::size_t>(directive.precision) - digits.size(), u'0');
  }
  // Runs after the precision step, so "%#.0o" with 0, which has just lost its digit, still prints
  // "0", and digits already led by a zero get no second one.
  if (directive.alt && base == 8 && (digits.empty() || digits[0] != u'0')) digits.insert(digits.begin(), u'0');
  Pad(out, prefix + digits, directive, prefix.size());
}

void FormatText(std::u16string& out, const FormatArg& arg, Directive directive) {
  std::u16string text;
  if (arg.kind() == FormatArg::Kind::WideText) {
    text = arg.wide() ? arg.wide() : u"(null)";
  } else if (arg.kind() == FormatArg::Kind::NarrowText) {
    // The cast through unsigned char keeps byte 0xE9 at U+00E9; where char is signed, widening it
    // directly would give U+FFE9.
    for (const char* p = arg.narrow() ? arg.narrow() : "(null)"; *p; ++p)
      text += static_cast<char16_t>(static_cast<unsigned char>(*p));
  } else {
    text = Digits(arg.AsUnsigned(), 10, false);  // a number under %s: shown as a number, never read as a pointer
  }
  // Cuts after the whole text was read, so the argument needs its terminating NUL even with a
  // precision.
  if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision))
    text.resize(static_cast<std::size_t>(directive.precision));
  directive.zero = false;
  Pad(out, text, directive, 0);
}

}  // namespace

// Arguments are consumed strictly left to right: for "%*.*d" the width, the precision, then the
// value. A directive that lacks an argument is copied to the output as written, and nothing past
// args[count - 1] is read.
std::u16string FormatArgs(const std::u16string& format, const FormatArg* args, std::size_t count) {
  std::u16string out;
  std::size_t next = 0;
  const std::size_t n = format.size();
  std::size_t i = 0;
  // One padded argument can carry the text past the limit; the cut after the loop trims it.
  while (i < n && out.size() < static_cast<std::size_t>(kFormatLimit)) {
    const char16_t c = format[i];
    if (c == 0) break;  // the text ends at the first NUL, as in a C buffer
    if (c != u'%') {
      out += c;
      ++i;
      continue;
    }
    // Marks the percent sign, so an incomplete or unknown directive can be copied out unchanged.
    const std::size_t start = i++;
    Directive directive;
    for (; i < n; ++i) {
      const char16_t f = format[i];
      if (f == u'-') directive.left = true;
      else if (f == u'+') directive.plus = true;
      else if (f == u' ') directive.space = true;
      else if (f == u'0') directive.zero = true;
      else if (f == u'#') directive.alt = true;
      else break;
    }
    bool missing = false;
    auto number = [&](int* target) {
      if (i < n && format[i] == u'*') {
        ++i;
        if (next < count) *target = static_cast<int>(args[next++].AsSigned());
        else missing = true;
        return;
      }
      int value = -1;
      while (i < n && format[i] >= u'0' && format[i] <= u'9') {
        value = (value < 0 ? 0 : value);
        // Stops growing at six digits, so a long run cannot overflow the int, while the remaining
        // digits are still skipped: 1234567 is read as 123456.
        if (value < 100000) value = value * 10 + (format[i] - u'0');
        ++i;
      }
      if (value >= 0) *target = value;
    };
    number(&directive.width);
    // A width of -6 taken from '*' means left-aligned in 6 columns, as in printf.
    if (directive.width < -1) {
      directive.left = true;
      directive.width = -directive.width;
    }
    if (i < n && format[i] == u'.') {
      ++i;
      // A dot without digits means precision 0, while a negative precision from '*' counts as not
      // given.
      directive.precision = 0;
      number(&directive.precision);
      if (directive.precision < 0) directive.precision = -1;
    }
    // Length modifiers carry no meaning here: every argument knows its own width.
    while (i < n) {
      const char16_t m = format[i];
      if (m == u'h' || m == u'l' || m == u'L' || m == u'z' || m == u'j' || m == u't' || m == u'q') {
        ++i;
      } else if (m == u'I' && i + 2 < n && ((format[i + 1] == u'6' && format[i + 2] == u'4') ||
                                            (format[i + 1] == u'3' && format[i + 2] == u'2'))) {
        i += 3;
      } else {
        break;
      }
    }
    // The format ended inside a directive, as in "50%"; its text is kept.
    if (i >= n) {
      out.append(format, start, std::u16string::npos);
      break;
    }
    directive.conversion = format[i++];
    switch (directive.conversion) {
      case u'%':
        out += u'%';
        break;
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
        if (missing || next >= count) out.append(format, start, i - start);
        else FormatInteger(out, args[next++], directive);
        break;
      case u's': case u'S':
        if (missing || next >= count) out.append(format, start, i - start);
        else FormatText(out, args[next++], directive);
        break;
      case u'c': case u'C':
        if (missing || next >= count) {
          out.append(format, start, i - start);
        } else {
          // Zero padding is dropped for characters. The argument is cut to one UTF-16 unit, and a
          // 0 among them ends the final text below.
          directive.zero = false;
          Pad(out, std::u16string(1, static_cast<char16_t>(args[next++].AsUnsigned())), directive, 0);
        }
        break;
      default:
        out.append(format, start, i - start);
        break;
    }
  }
  if (out.size() > static_cast<std::size_t>(kFormatLimit)) out.resize(kFormatLimit);
  // A NUL produced by an argument ends the text, as it ends the fixed buffer.
  const std::size_t nul = out.find(char16_t(0));
  if (nul != std::u16string::npos) out.resize(nul);
  return out;
}

// --- Trimming, replacing, case ------------------------------------------------------

std::u16string TrimStart(const std::u16string& s) {
  // All-blank text has no character to keep and becomes empty; npos must not reach substr, which
  // would throw.
  const std::size_t first = s.find_first_not_of(TrimChars);
  return first == std::u16string::npos ? std::u16string() : s.substr(first);
}

std::u16string TrimEnd(const std::u16string& s) {
  const std::size_t last = s.find_last_not_of(TrimChars);
  return last == std::u16string::npos ? std::u16string() : s.substr(0, last + 1);
}

std::u16string Trim(const std::u16string& s) { return TrimEnd(TrimStart(s)); }

std::u16string Replace(const std::u16string& s, char16_t oldChar, char16_t newChar) {
  std::u16string copy = s;
  std::replace(copy.begin(), copy.end(), oldChar, newChar);
  return copy;
}

void ToUpperInPlace(std::u16string& s) {
  // Maps one unit to one unit, so the length does not change.
  for (char16_t& c : s) c = platform::ToUpperWide(c);
}
void ToUpperInPlace(std::string& s) {
  for (char& c : s) c = platform::ToUpperNarrow(c);
}
std::u16string ToUpper(const std::u16string& s) {
  std::u16string copy = s;
  ToUpperInPlace(copy);
  return copy;
}
std::string ToUpper(const std::string& s) {
  std::string copy = s;
  ToUpperInPlace(copy);
  return copy;
}

// --- Splitting and joining -------------------------------------------------------------

void Split(const std::u16string& s, std::vector<std::u16string>& tokens, const std::u16string& separators) {
  // Tokens are appended without clearing the vector. ",a,,b" split at "," gives "a" from 1 to 2,
  // then "b" from 4: the search for the next start jumps over the whole run of separators, so no
  // token is empty.
  std::size_t start = s.find_first_not_of(separators, 0);
  std::size_t stop = s.find_first_of(separators, start == std::u16string::npos ? s.size() : start);
  while (start != std::u16string::npos) {
    tokens.push_back(s.substr(start, stop == std::u16string::npos ? std::u16string::npos : stop - start));
    if (stop == std::u16string::npos) break;
    start = s.find_first_not_of(separators, stop);
    stop = start == std::u16string::npos ? std::u16string::npos : s.find_first_of(separators, start);
  }
}

std::u16string Join(const std::u16string& separator, const std::vector<std::u16string>& parts, std::size_t first,
                    std::size_t end) {
  // Emptiness is tested first, as size() - 1 would wrap round for an empty vector.
  if (parts.empty() || first > parts.size() - 1) return std::u16string();
  std::u16string result = parts[first];
  // The end is exclusive and may exceed the number of parts.
  const std::size_t limit = std::min(end, parts.size());
  for (std::size_t i = first + 1; i < limit; ++i) {
    result += separator;
    result += parts[i];
  }
  return result;
}

// --- Searching and cutting ----------------------------------------------------------------

std::int32_t IndexOfAny(const std::u16string& s, const char16_t* chars) {
  // Having nothing to look for is not an error: a null and an empty set both answer -1.
  if (chars == nullptr || *chars == 0) return -1;
  const std::size_t i = s.find_first_of(chars);
  return i == std::u16string::npos ? -1 : static_cast<std::int32_t>(i);
}

std::int32_t LastIndexOf(const std::u16string& s, char16_t ch, std::int32_t startIndex) {
  if (startIndex == 0 && s.empty()) return -1;
  // The search runs backwards from startIndex, so it must be an existing index; an empty string
  // accepts just 0, handled above.
  if (startIndex < 0 || static_cast<std::size_t>(startIndex) >= s.size())
    throw ArgumentOutOfRangeException(u"startIndex", u"< 0 || >= str.length()");
  const std::size_t i = s.rfind(ch, static_cast<std::size_t>(startIndex));
  return i == std::u16string::npos ? -1 : static_cast<std::int32_t>(i);
}

std::int32_t LastIndexOf(const std::u16string& s, const std::u16string& value, std::int32_t startIndex) {
  // -1 searches from the end, and the length itself is accepted as one past the last character.
  if (startIndex < -1 || (startIndex >= 0 && static_cast<std::size_t>(startIndex) > s.size()))
    throw ArgumentOutOfRangeException(u"startIndex", u"< 0 || > str.length()");
  if (value.empty()) return 0;
  if (s.empty()) return -1;
  std::size_t from = std::u16string::npos;
  if (startIndex >= 0) {
    from = static_cast<std::size_t>(startIndex);
    // The string is not empty here, so stepping back from its length cannot go below 0.
    if (from == s.size()) --from;
  }
  // The start limits where a match may begin, not where it ends: in "abab" a search for "ab" from
  // 2 finds 2.
  const std::size_t i = s.rfind(value, from);
  return i == std::u16string::npos ? -1 : static_cast<std::int32_t>(i);
}

std::u16string Substring(const std::u16string& s, std::int32_t startIndex, std::int32_t length) {
  if (length < 0) throw ArgumentOutOfRangeException(u"length", u"< 0");
  if (startIndex < 0) throw ArgumentOutOfRangeException(u"startIndex", u"< 0");
  // Done in 64 bits with the length moved across, since startIndex + length could overflow 32
  // bits. Five characters and length 3 allow a start up to 2.
  if (static_cast<std::int64_t>(startIndex) > static_cast<std::int64_t>(s.size()) - length)
    throw ArgumentOutOfRangeException(u"startIndex + length > this.length");
  if (length == 0) return std::u16string();
  return s.substr(static_cast<std::size_t>(startIndex), static_cast<std::size_t>(length));
}

}  // namespace quarn
