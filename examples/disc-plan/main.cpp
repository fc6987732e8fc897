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

namespace {

using quarn::burner::IDataFile;
using quarn::burner::IDataFileList;
using quarn::burner::kSectorSize;

// Prints the children of the result tree's VIDEO_TS; returns false when it has none.
bool PrintVideoTs(IDataFile* root) {
  IDataFile* videoTs = root->FindByPath("/VIDEO_TS", 0);
  if (videoTs == nullptr) {
    return false;
  }
  // Sector 0 is the first sector of VIDEO_TS.IFO, the first file in disc order;
  // each file takes whole sectors and a filler follows the file it pads.
  std::uint64_t start = 0;
  std::uint32_t files = 0;
  std::uint64_t fillerSectors = 0;
  IDataFileList* children = videoTs->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    IDataFile* item = children->GetAt(i);
    const std::int64_t bytes = item->GetSize();
    if (item->GetSourceKind() == quarn::burner::kSourceKindFiller) {
      const std::uint64_t sectors = static_cast<std::uint64_t>(bytes) / kSectorSize;
      std::cout << start << ' ' << sectors << " (filler)\n";
      start += sectors;
      fillerSectors += sectors;
    } else if (!item->IsFolder()) {
      const std::uint64_t sectors = (static_cast<std::uint64_t>(bytes) + kSectorSize - 1) / kSectorSize;
      std::cout << start << ' ' << sectors << " /VIDEO_TS/" << item->GetName() << '\n';
      start += sectors;
      ++files;
    }
    item->Release();
  }
  videoTs->Release();
  std::cout << files << " files, " << fillerSectors << " filler sectors";
  return true;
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
    IDataFile* root = nullptr;
    dvd->GetResultTree(&root);
    const bool printed = PrintVideoTs(root);
    root->Release();
    std::uint32_t moved = 0;
    quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &moved, nullptr);
    if (printed) {
      std::cout << ", " << moved << " files not where named\n";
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
