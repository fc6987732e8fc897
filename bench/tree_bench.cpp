// Folder trees of unusual shapes, loaded and laid out and planned as an image:
// the work must grow with the files and folders, not faster.
//
//   bench_tree make SHAPE FOLDER [DEPTH]  writes the tree (kept between runs)
//   bench_tree run FOLDER [ROUNDS]        times LoadFolder alone, LoadFolder + BuildFromFolder, then the image plan
//
// Shapes, each beside the real DVD-Video sample folder's VIDEO_TS (made by
// scripts/make-sample-dvd.sh into FOLDER first):
//   nested   1,000 folders (or DEPTH), each inside the one before
//   fanout   18 levels of folders, each holding two links to the next level
//   folders  100,000 folders side by side
//   files    300,000 empty files in one folder
// Peak memory is the process's VmHWM, read after each run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace {

namespace fs = std::filesystem;

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int Make(const std::string& shape, const fs::path& folder, int depth) {
  const std::string sample = "bash \"" VIDEODVD_SOURCE_DIR "/scripts/make-sample-dvd.sh\" --reuse \"" +
                             folder.string() + "\" pal-menu >/dev/null";
  if (std::system(sample.c_str()) != 0) return 1;
  const fs::path extras = folder / "EXTRAS";
  if (fs::exists(extras)) return 0;
  fs::create_directories(extras);
  if (shape == "nested") {
    fs::path path = extras;
    for (int i = 0; i < depth; ++i) fs::create_directory(path /= "d");
  } else if (shape == "fanout") {
    for (int level = 0; level < 18; ++level) fs::create_directory(extras / ("level" + std::to_string(level)));
    for (int level = 0; level + 1 < 18; ++level) {
      const fs::path next = extras / ("level" + std::to_string(level + 1));
      fs::create_directory_symlink(next, extras / ("level" + std::to_string(level)) / "a");
      fs::create_directory_symlink(next, extras / ("level" + std::to_string(level)) / "b");
    }
  } else if (shape == "folders") {
    for (int i = 0; i < 100000; ++i) fs::create_directory(extras / ("d" + std::to_string(i)));
  } else if (shape == "files") {
    for (int i = 0; i < 300000; ++i) std::ofstream(extras / ("f" + std::to_string(i)));
  } else {
    std::fprintf(stderr, "unknown shape: %s\n", shape.c_str());
    return 2;
  }
  return 0;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const fs::path& folder, int rounds) {
  double bestLoad = 1e300;
  double bestBuild = 1e300;
  double bestPlan = 1e300;
  std::uint64_t imageBytes = 0;
  std::string refusal;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    {
      quarn::Ref<quarn::burner::IDataDisc> loaded =
          quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
      if (!loaded->LoadFolder(folder.u8string().c_str(), 0)) {
        std::fprintf(stderr, "the load failed: %s\n", loaded->GetLoadErrorText());
        return 1;
      }
    }
    bestLoad = std::min(bestLoad, Seconds(start));
    start = std::chrono::steady_clock::now();
    quarn::Ref<quarn::burner::IVideoDVD> dvd =
        quarn::Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
    if (!dvd->BuildFromFolder(folder.u8string().c_str())) {
      std::fprintf(stderr, "the build failed: 0x%08x\n", dvd->GetLastError());
      return 1;
    }
    bestBuild = std::min(bestBuild, Seconds(start));
    start = std::chrono::steady_clock::now();
    quarn::Ref<quarn::burner::IDataFile> root;
    dvd->GetResultTree(root.Receive());
    quarn::Ref<quarn::burner::IDataDisc> disc =
        quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
    disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
    disc->SetRoot(root.get());
    refusal = disc->GetImageSize(&imageBytes) ? std::string() : std::string(disc->GetImageErrorText()).substr(0, 72);
    bestPlan = std::min(bestPlan, Seconds(start));
  }
  const std::string planned = refusal.empty() ? std::to_string(imageBytes) + " bytes" : "refused: " + refusal + "...";
  std::printf("%s: load %.4f s, build %.3f s, image plan %.3f s (%s), peak memory %ld KB (best of %d)\n",
              folder.filename().string().c_str(), bestLoad, bestBuild, bestPlan, planned.c_str(), PeakKilobytes(),
              rounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc >= 4 && mode == "make") return Make(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 1000);
  if (argc >= 3 && mode == "run") return Run(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
  std::fprintf(stderr, "usage: %s make nested|fanout|folders|files FOLDER [DEPTH] | run FOLDER [ROUNDS]\n", argv[0]);
  return 2;
}
