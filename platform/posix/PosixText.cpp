// POSIX backend: text conversion, case mapping and the system's error texts.
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <type_traits>

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform {

namespace {

constexpr CodePage kCodePageLatin1 = 28591;
constexpr CodePage kCodePageAscii = 20127;
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], following the Unicode advice on
// replacement: a maximal invalid subpart becomes one U+FFFD.
char32_t DecodeUtf8(const unsigned char* text, std::size_t length, std::size_t* i) {
  const unsigned char lead = text[*i];
  ++*i;
  if (lead < 0x80) return lead;
  int trail = 0;
  char32_t cp = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the first trail byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no encoded surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return kReplacement;
  }
  for (int k = 0; k < trail; ++k) {
    if (*i >= length) return kReplacement;
    const unsigned char c = text[*i];
    if (c < low || c > high) return kReplacement;  // the offending byte starts the next sequence
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
    ++*i;
  }
  return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

// The next code point of UTF-16 text; a lone surrogate becomes U+FFFD.
char32_t DecodeUtf16(const char16_t* text, std::size_t length, std::size_t* i) {
  const char16_t c = text[*i];
  ++*i;
  if (c >= 0xD800 && c <= 0xDBFF && *i < length && text[*i] >= 0xDC00 && text[*i] <= 0xDFFF) {
    const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[*i] - 0xDC00);
    ++*i;
    return cp;
  }
  if (c >= 0xD800 && c <= 0xDFFF) return kReplacement;
  return c;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool KnownCodePage(CodePage codePage) {
  return codePage == kCodePageUtf8 || codePage == kCodePageLatin1 || codePage == kCodePageAscii;
}

// True when the `length` units of `text` are all ASCII, which every code page
// here (UTF-8, Latin-1, ASCII) and UTF-16 hold unit for unit: most names and
// paths then pass without decoding.
template <typename Unit>
bool IsAscii(const Unit* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i])) >= 0x80) return false;
  }
  return true;
}

std::u16string DecodeBytes(CodePage codePage, const char* text, std::size_t length) {
  if (IsAscii(text, length)) return std::u16string(text, text + length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::u16string out;
  out.reserve(length);
  if (codePage == kCodePageUtf8) {
    for (std::size_t i = 0; i < length;) AppendUtf16(out, DecodeUtf8(bytes, length, &i));
  } else {
    for (std::size_t i = 0; i < length; ++i) {
      const bool fits = codePage == kCodePageLatin1 || bytes[i] < 0x80;
      out += fits ? static_cast<char16_t>(bytes[i]) : static_cast<char16_t>(kReplacement);
    }
  }
  return out;
}

std::string EncodeUnits(CodePage codePage, const char16_t* text, std::size_t length) {
  if (IsAscii(text, length)) return std::string(text, text + length);
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length;) {
    const char32_t cp = DecodeUtf16(text, length, &i);
    if (codePage == kCodePageUtf8) {
      AppendUtf8(out, cp);
    } else {
      const char32_t limit = codePage == kCodePageLatin1 ? 0xFF : 0x7F;
      out += cp <= limit ? static_cast<char>(cp) : '?';
    }
  }
  return out;
}

// The two-pass contract of the Win32 converters: null `out` asks for the length;
// a result that does not fit gives 0.
template <typename Unit, typename Result>
int Deliver(const Result& result, Unit* out, int outLength) {
  if (result.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
  const int size = static_cast<int>(result.size());
  if (out == nullptr || outLength == 0) return size;
  if (outLength < size) return 0;
  std::copy(result.begin(), result.end(), out);
  return size;
}

}  // namespace

CodePage AnsiCodePage() {
  // The character set of the locale the caller selected with setlocale. UTF-8
  // and ISO 8859-1 are converted as such, ASCII strictly; any other character
  // set is treated as UTF-8, the common case on current systems.
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return kCodePageUtf8;
  if (strcasecmp(codeset, "ISO-8859-1") == 0 || strcasecmp(codeset, "ISO8859-1") == 0) return kCodePageLatin1;
  if (strcasecmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0 ||
      strcasecmp(codeset, "US-ASCII") == 0) {
    return kCodePageAscii;
  }
  return kCodePageUtf8;
}

int MultiByteToWide(CodePage codePage, const char* text, int length, char16_t* out, int outLength) {
  if (text == nullptr || length == 0 || length < -1 || outLength < 0 || !KnownCodePage(codePage)) return 0;
  const std::size_t count = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
  return Deliver(DecodeBytes(codePage, text, count), out, outLength);
}

int WideToMultiByte(CodePage codePage, const char16_t* text, int length, char* out, int outLength) {
  if (text == nullptr || length == 0 || length < -1 || outLength < 0 || !KnownCodePage(codePage)) return 0;
  std::size_t count = static_cast<std::size_t>(length);
  if (length == -1) {
    count = 0;
    while (text[count] != 0) ++count;
    ++count;  // the terminator is converted too
  }
  return Deliver(EncodeUnits(codePage, text, count), out, outLength);
}

char16_t ToUpperWide(char16_t c) {
  // A surrogate is half of a character and has no case of its own.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const std::wint_t upper = std::towupper(static_cast<std::wint_t>(c));
  return upper > 0xFFFF ? c : static_cast<char16_t>(upper);
}

char ToUpperNarrow(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

namespace {

// The errno whose text stands for a Win32 code; 0 with `found` false when none does.
int ErrnoFor(ErrorCode code, bool* found) {
  *found = true;
  if ((code & posix::kErrnoFlag) != 0) {
    // Only what FromErrno can have produced: the flag and a plausible errno.
    const ErrorCode error = code & ~posix::kErrnoFlag;
    *found = error > 0 && error < 4096;
    return static_cast<int>(error);
  }
  switch (code) {
    case kSuccess:
      return 0;
    case kErrorInvalidFunction:
      return ENOSYS;
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case posix::kErrorBadNetPath:
      return ENOENT;
    case kErrorTooManyOpenFiles:
      return EMFILE;
    case kErrorAccessDenied:
      return EACCES;
    case kErrorInvalidHandle:
      return EBADF;
    case kErrorNotEnoughMemory:
      return ENOMEM;
    case kErrorNotSameDevice:
      return EXDEV;
    case kErrorWriteProtect:
      return EROFS;
    case kErrorSharingViolation:
    case kErrorBusy:
      return EBUSY;
    case kErrorNotSupported:
      return ENOTSUP;
    case kErrorFileExists:
    case kErrorAlreadyExists:
      return EEXIST;
    case kErrorInvalidParameter:
    case kErrorInvalidName:
    case kErrorNegativeSeek:
      return EINVAL;
    case kErrorBrokenPipe:
    case kErrorNoData:
      return EPIPE;
    case kErrorDiskFull:
      return ENOSPC;
    case kErrorDirNotEmpty:
      return ENOTEMPTY;
    case kErrorFilenameExcedRange:
      return ENAMETOOLONG;
    case kErrorDirectory:
      return ENOTDIR;
    case kErrorCantResolveFilename:
      return ELOOP;
    case posix::kErrorFileTooLarge:
      return EFBIG;
    case posix::kErrorIoDevice:
    case posix::kErrorGenFailure:
      return EIO;
    default:
      *found = false;
      return 0;
  }
}

}  // namespace

std::u16string SystemErrorText(ErrorCode code) {
  bool found = false;
  const int error = ErrnoFor(code, &found);
  if (!found) return std::u16string();
  char buffer[256] = {0};
  // The GNU strerror_r returns its text (maybe not in `buffer`); the XSI one fills `buffer`.
  const auto result = strerror_r(error, buffer, sizeof buffer);
  const char* text = nullptr;
  if constexpr (std::is_same<decltype(result), const char* const>::value ||
                std::is_same<decltype(result), char* const>::value) {
    text = result;
  } else {
    text = result == 0 ? buffer : nullptr;
  }
  // The C library names numbers it does not know "Unknown error N": that is no text of its own.
  if (text == nullptr || *text == 0 || std::strncmp(text, "Unknown error", 13) == 0) return std::u16string();
  // Windows ends its message texts with a line break; callers see the same here.
  return posix::Utf8ToUtf16(text) + u"\r\n";
}

namespace posix {

std::u16string Utf8ToUtf16(const std::string& text) { return DecodeBytes(kCodePageUtf8, text.data(), text.size()); }
std::string Utf16ToUtf8(const std::u16string& text) { return EncodeUnits(kCodePageUtf8, text.data(), text.size()); }

}  // namespace posix

}  // namespace quarn::platform
