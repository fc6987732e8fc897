/*
 * Hands each call straight to the platform layer, with arguments unchecked and results unaltered.
 */
#include "io/TextEncoding.h"

#include "platform/Platform.h"

namespace quarn::io {

// Page numbers go down untranslated, so if the constants differed, the platform would not
// recognise a caller's UTF-8 request.
static_assert(kCodePageUtf8 == platform::kCodePageUtf8, "one number for UTF-8 on both layers");

CodePage AnsiCodePage() { return platform::AnsiCodePage(); }

int MultiByteToWide(CodePage codePage, const char* text, int length, char16_t* out, int outLength) {
  return platform::MultiByteToWide(codePage, text, length, out, outLength);
}

int WideToMultiByte(CodePage codePage, const char16_t* text, int length, char* out, int outLength) {
  return platform::WideToMultiByte(codePage, text, length, out, outLength);
}

}  // namespace quarn::io
