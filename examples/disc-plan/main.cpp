// disc-plan FOLDER: lays out the DVD-Video folder FOLDER (the folder that holds
// VIDEO_TS) with the installed libraries and prints where each file of VIDEO_TS
// starts on the disc:
//
//   <start sector> <sectors> /VIDEO_TS/<name>     one line per file, in disc order
//   <start sector> <sectors> (filler)             the filler sectors after a file
//   <files> files, <sectors> filler sectors, <findings> files not where named
//
// Exit status 0 when the folder is valid DVD-Video, 1 when the library refuses it
// (the error and the file concerned on stderr), 2 on a usage error.
//
// Builds against the installed package, with CMake (CMakeLists.txt beside this
// file) or with pkg-config:
//
//   c++ -std=c++17 main.cpp $(pkg-config --cflags --libs quarn-videodvd) -o disc-plan
#include <quarn/burner/Burner.h>
#include <quarn/burner/LayoutDiagnostic.h>
#include <quarn/burner/Sector.h>

#include <cstdint>
#include <iostream>
#include <vector>

namespace {

// Prints the children of the result tree's VIDEO_TS where the library lays
// them out; returns false when it has none.
bool PrintVideoTs(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  if (!quarn::burner::GetResultFileStarts(dvd, nullptr, 0, &count) || count == 0) {
    return false;
  }
  // Sector 0 is the first sector of VIDEO_TS.IFO; each file takes whole
  // sectors and a filler follows the file it pads.
  std::vector<quarn::burner::ResultFileStart> starts(count);
  quarn::burner::GetResultFileStarts(dvd, starts.data(), count, &count);
  std::uint32_t files = 0;
  std::int64_t fillerSectors = 0;
  for (std::uint32_t i = 0; i < count && i < starts.size(); ++i) {
    const quarn::burner::ResultFileStart& item = starts[i];
    if (item.filler != 0) {
      std::cout << item.start << ' ' << item.sectors << " (filler)\n";
      fillerSectors += item.sectors;
    } else if (item.folder == 0) {
      std::cout << item.start << ' ' << item.sectors << " /VIDEO_TS/" << item.file << '\n';
      ++files;
    }
  }
  std::cout << files << " files, " << fillerSectors << " filler sectors";
  return true;
}

// The files that will not start where their information files name them.
std::uint32_t MovedFiles(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr);
  std::vector<quarn::burner::LayoutFinding> findings(count);
  quarn::burner::GetLayoutFindings(dvd, findings.data(), count, &count, nullptr);
  std::uint32_t moved = 0;
  for (std::uint32_t i = 0; i < count && i < findings.size(); ++i) {
    if (findings[i].kind == quarn::burner::FindingKind::FileMoved) {
      ++moved;
    }
  }
  return moved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: disc-plan FOLDER\n";
    return 2;
  }
  quarn::burner::IVideoDVD* dvd = quarn::burner::Library::CreateVideoDVD();
  int status = 0;
  if (dvd->BuildFromFolder(argv[1])) {
    const bool printed = PrintVideoTs(dvd);
    if (printed) {
      std::cout << ", " << MovedFiles(dvd) << " files not where named\n";
    } else {
      std::cerr << "disc-plan: the result tree has no VIDEO_TS\n";
      status = 1;
    }
  } else {
    const std::uint32_t code = dvd->GetLastError();
    quarn::burner::LayoutDiagnostic why{};
    quarn::burner::GetLayoutDiagnostic(dvd, &why);
    std::cerr << "disc-plan: " << argv[1] << " is not a valid DVD-Video folder: " << quarn::burner::ErrorName(code)
              << (why.file[0] != '\0' ? " (" : "") << why.file << (why.file[0] != '\0' ? ")" : "") << '\n';
    status = 1;
  }
  dvd->Release();
  return status;
}
