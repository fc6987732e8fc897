// disc-verify IMAGE [FOLDER]: verifies the disc image IMAGE as a DVD-Video disc
// with the installed libraries (and compares it with FOLDER, the folder that
// holds VIDEO_TS, when one is given), and prints one line per finding:
//
//   <severity>\t<check>\t<file>\t<expected>\t<actual>\t<text>
//
// severity "error" or "warning"; file "-" when none; expected and actual "-"
// when the finding has none. Then one summary line:
//
//   <errors> errors, <warnings> warnings, <checked> checks
//
// Exit status 0 when the image has no error, 1 when it has, 2 when it (or a
// part of it, or a file of FOLDER) cannot be read or on a usage error.
//
// Builds against the installed package, with CMake (CMakeLists.txt beside this
// file) or with pkg-config:
//
//   c++ -std=c++17 main.cpp $(pkg-config --cflags --libs quarn-videodvd) -o disc-verify
#include <quarn/burner/Burner.h>

#include <cstdint>
#include <iostream>
#include <string>

namespace {

std::string Number(std::int64_t value) { return value < 0 ? std::string("-") : std::to_string(value); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: disc-verify IMAGE [FOLDER]\n";
    return 2;
  }
  quarn::burner::IImageVerify* verify = quarn::burner::Library::CreateImageVerify();
  if (!verify->VerifyPath(argv[1], argc == 3 ? argv[2] : nullptr)) {
    std::cerr << "disc-verify: cannot read " << argv[1] << ": " << verify->GetFailureText() << "\n";
    verify->Release();
    return 2;
  }
  for (std::uint32_t i = 0; i < verify->GetFindingCount(); ++i) {
    quarn::burner::ImageVerifyFinding f{};
    if (!verify->GetFinding(i, &f)) continue;
    std::cout << (f.severity == quarn::burner::kDiscFindingError ? "error" : "warning") << '\t' << f.check << '\t'
              << (*f.file != '\0' ? f.file : "-") << '\t' << Number(f.expected) << '\t' << Number(f.actual) << '\t'
              << f.text << '\n';
  }
  const std::uint32_t errors = verify->GetErrorCount();
  const std::uint32_t unread = verify->GetReadErrorCount();
  std::cout << errors << " errors, " << verify->GetWarningCount() << " warnings, " << verify->GetCheckedCount()
            << " checks\n";
  verify->Release();
  return unread > 0 ? 2 : errors == 0 ? 0 : 1;
}
