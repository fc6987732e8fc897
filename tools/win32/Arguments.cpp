// The Windows side of tools/Arguments.h: the UTF-16 command line, split by the
// system's own rules (CommandLineToArgvW) and converted to UTF-8.
#include "tools/Arguments.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// Needs the declarations of <windows.h> before it.
#include <shellapi.h>

#include <memory>

namespace videodvd_tool {

namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* block) const { LocalFree(block); }
};

// `wide` as UTF-8; false when it holds an unpaired surrogate, which has no UTF-8 form.
bool ToUtf8(const wchar_t* wide, std::string* utf8) {
  utf8->clear();
  if (*wide == L'\0') return true;
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  utf8->resize(static_cast<std::size_t>(bytes));
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, &(*utf8)[0], bytes, nullptr, nullptr) != bytes)
    return false;
  utf8->pop_back();  // the terminating zero that the length above counted
  return true;
}

}  // namespace

bool CommandLineArguments(int /*argc*/, char** /*argv*/, std::vector<std::string>* arguments, std::string* error) {
  arguments->clear();
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide) {
    *error = "cannot read the command line (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  for (int i = 1; i < count; ++i) {
    std::string utf8;
    if (!ToUtf8(wide.get()[i], &utf8)) {
      *error = "argument " + std::to_string(i) + " holds a lone UTF-16 surrogate, which has no UTF-8 form";
      return false;
    }
    arguments->push_back(std::move(utf8));
  }
  return true;
}

}  // namespace videodvd_tool
