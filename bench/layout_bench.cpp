// The cost of one whole BuildFromFolder: folder loading, copy and order, the
// video manager and every title set's layout, the rebuild with fillers.
//
//   bench_layout make-large FOLDER    writes a large synthetic disc into FOLDER/VIDEO_TS
//   bench_layout build FOLDER [ROUNDS] times ROUNDS builds of FOLDER (default 20)
//   bench_layout candidates FOLDER [ROUNDS]
//                                     builds FOLDER once, then times ROUNDS listings of
//                                     its layer-break candidates (default 20)
//
// The large disc has 99 title sets, each with a menu file and nine title files
// of 1,073,709,056 bytes (the largest video object file DVD-Video allows), all
// sparse: the layout reads only their lengths. Its information files have
// tables as large as those of long real titles: per title set a VOBU address
// map of 20,000 entries, 400 cells, 250 program chains and 99 chapters; the
// video manager lists 99 titles and 99 title set attribute records.
//
// `candidates` prints the number of candidates (every cell of every title) and,
// per listing, the time and read calls of GetLayerBreakCandidates (which reads
// the title sets' information files again), of GetLayerBreakCellCategoryBytes,
// and of ChooseLayerBreak over the whole list for a dual-layer disc whose layer
// 0 holds three quarters of the image.
//
// `build` prints the time per build (best and median), the read system calls
// and bytes per build (from /proc/self/io, the process's own counters), the
// same for the data-disc folder load alone, and the process's peak resident
// memory (VmHWM of /proc/self/status). Each mode runs in its own process so
// that the peak belongs to the builds alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/Library.h"
#include "support/DvdFolder.h"

namespace {

namespace fs = std::filesystem;
using quarn::burner::Library;

constexpr std::uint64_t kLargestVob = 1073709056;  // 524,272 sectors

// A counter of /proc/self/io ("syscr", "rchar"), or -1 where there is none.
long long ProcessIo(const std::string& key) {
  std::ifstream in("/proc/self/io");
  std::string name;
  long long value = 0;
  while (in >> name >> value) {
    if (name == key + ":") return value;
  }
  return -1;
}

// A field of /proc/self/status in kB ("VmHWM"), or -1.
long long StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1);
  }
  return -1;
}

testsupport::DiscShape LargeDisc() {
  testsupport::DiscShape disc;
  disc.manager.menuBytes = 24 * 1024 * 1024;
  disc.titleSets.resize(99);
  for (testsupport::TitleSetShape& t : disc.titleSets) {
    t.menuBytes = 12 * 1024 * 1024;
    t.titleFiles.clear();
    for (int p = 1; p <= 9; ++p) t.titleFiles.emplace_back(p, kLargestVob);
    testsupport::VtsIfoBuilder& ifo = t.ifo;
    ifo.vobuStarts.clear();
    for (std::uint32_t i = 0; i < 20000; ++i) ifo.vobuStarts.push_back(i * 235);
    ifo.cells.clear();
    for (std::uint32_t i = 0; i < 400; ++i) {
      ifo.cells.push_back(
          {static_cast<std::uint16_t>(1 + i / 4), static_cast<std::uint8_t>(1 + i % 4), i * 11000, i * 11000 + 10999});
    }
    ifo.chains.assign(250, testsupport::PgcSpec{});
    for (std::size_t i = 0; i < ifo.chains.size(); ++i) {
      ifo.chains[i].programCount = 8;
      ifo.chains[i].cellCount = 8;
      ifo.chains[i].preCommands = 4;
      ifo.chains[i].postCommands = 4;
      ifo.chains[i].cellCommands = 2;
    }
    ifo.pttTitles.assign(1, {});
    for (std::uint16_t c = 1; c <= 99; ++c) ifo.pttTitles[0].push_back({c, 1});
  }
  return disc;
}

int MakeLarge(const fs::path& folder) {
  const testsupport::DiscFiles files = testsupport::MakeDiscFiles(LargeDisc());
  fs::remove_all(folder / "VIDEO_TS");
  testsupport::WriteDiscFolder(files, folder);
  std::uint64_t ifoBytes = 0;
  std::uint64_t allBytes = 0;
  for (const testsupport::DiscFile& file : files) {
    if (!file.bytes.empty()) ifoBytes += file.bytes.size();
    allBytes += file.size();
  }
  std::printf("wrote %zu files into %s: information files and backups %.1f MiB, disc %.1f GiB (sparse)\n", files.size(),
              (folder / "VIDEO_TS").string().c_str(), ifoBytes / 1048576.0, allBytes / 1073741824.0);
  std::printf("VTS_01_0.IFO: %zu bytes\n", files[3].bytes.size());
  return 0;
}

struct Sample {
  double seconds;
  long long reads;
  long long bytes;
};

template <typename Work>
Sample MeasureRaw(Work work) {
  const long long reads = ProcessIo("syscr");
  const long long bytes = ProcessIo("rchar");
  const auto start = std::chrono::steady_clock::now();
  work();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, reads < 0 ? -1 : ProcessIo("syscr") - reads, bytes < 0 ? -1 : ProcessIo("rchar") - bytes};
}

// Reading the counters is itself a read: what an empty measurement counts is taken off.
template <typename Work>
Sample Measure(Work work) {
  static const Sample overhead = MeasureRaw([] {});
  Sample sample = MeasureRaw(work);
  if (sample.reads >= 0) sample.reads -= overhead.reads;
  if (sample.bytes >= 0) sample.bytes -= overhead.bytes;
  return sample;
}

// One line of best and median times, with the reads of the median run; `per` names a run.
void Report(const char* what, std::vector<Sample> samples, const char* per = "build") {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
  const Sample& median = samples[samples.size() / 2];
  std::printf("%-14s best %9.3f ms  median %9.3f ms  reads/%s %7lld  bytes read/%s %10lld\n", what,
              samples.front().seconds * 1e3, median.seconds * 1e3, per, median.reads, per, median.bytes);
}

int Build(const fs::path& folder, int rounds) {
  const std::string path = folder.u8string();
  std::vector<Sample> builds;
  std::vector<Sample> loads;
  std::size_t resultNodes = 0;
  for (int round = 0; round < rounds; ++round) {
    loads.push_back(Measure([&] {
      quarn::Ref<quarn::burner::IDataDisc> disc =
          quarn::Ref<quarn::burner::IDataDisc>::Adopt(Library::CreateDataDisc());
      disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
      quarn::Ref<quarn::burner::IDataFile> root;
      if (!disc->LoadFolder(path.c_str(), 0) || !disc->GetRoot(root.Receive())) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        std::exit(1);
      }
    }));
    quarn::burner::IVideoDVD* dvd = Library::CreateVideoDVD();
    bool built = false;
    builds.push_back(Measure([&] { built = dvd->BuildFromFolder(path.c_str()); }));
    if (!built) {
      std::fprintf(stderr, "the build of %s failed: 0x%08X\n", path.c_str(), dvd->GetLastError());
      dvd->Release();
      return 1;
    }
    testsupport::NodeRef root;
    dvd->GetResultTree(root.Receive());
    resultNodes = 0;
    if (testsupport::NodeRef videoTs = testsupport::Find(root.get(), "/VIDEO_TS")) {
      resultNodes = static_cast<std::size_t>(videoTs->GetChildren()->Count());
    }
    root = testsupport::NodeRef();
    dvd->Release();
  }
  std::printf("%s: %d rounds, VIDEO_TS of the result has %zu entries (fillers included)\n", path.c_str(), rounds,
              resultNodes);
  Report("load only", loads);
  Report("whole build", builds);
  std::printf("peak resident memory of the process: %lld kB\n", StatusKb("VmHWM"));
  return 0;
}

int Candidates(const fs::path& folder, int rounds) {
  const std::string path = folder.u8string();
  quarn::burner::IVideoDVD* dvd = Library::CreateVideoDVD();
  if (!dvd->BuildFromFolder(path.c_str())) {
    std::fprintf(stderr, "the build of %s failed: 0x%08X\n", path.c_str(), dvd->GetLastError());
    dvd->Release();
    return 1;
  }
  std::uint32_t count = 0;
  quarn::burner::GetLayerBreakCandidates(dvd, nullptr, 0, &count);
  std::vector<quarn::burner::LayerBreakCandidate> candidates(count);
  std::vector<std::int64_t> categoryBytes(count);
  std::vector<Sample> lists;
  std::vector<Sample> bytes;
  std::vector<Sample> choices;
  std::int64_t last = 0;
  for (const auto& c : candidates) last = std::max(last, c.sector);
  quarn::burner::LayerBreakChoice choice{};
  for (int round = 0; round < rounds; ++round) {
    lists.push_back(Measure([&] { quarn::burner::GetLayerBreakCandidates(dvd, candidates.data(), count, &count); }));
    bytes.push_back(
        Measure([&] { quarn::burner::GetLayerBreakCellCategoryBytes(dvd, categoryBytes.data(), count, &count); }));
    for (const auto& c : candidates) last = std::max(last, c.sector);
    choices.push_back(Measure([&] {
      quarn::burner::ChooseLayerBreak(candidates.data(), count, 300, last + 1000, (last + 1000) / 4 * 3, &choice);
    }));
  }
  dvd->Release();
  std::printf("%s: %u candidates, %d rounds; the choice: candidate %u at sector %lld (found %d)\n", path.c_str(), count,
              rounds, choice.candidate, static_cast<long long>(choice.breakSector), choice.found);
  Report("candidates", lists, "listing");
  Report("category bytes", bytes, "listing");
  Report("choice", choices, "listing");
  std::printf("peak resident memory of the process: %lld kB\n", StatusKb("VmHWM"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc >= 3 && mode == "make-large") return MakeLarge(argv[2]);
  if (argc >= 3 && mode == "build") return Build(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 20);
  if (argc >= 3 && mode == "candidates") return Candidates(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 20);
  std::fprintf(stderr, "usage: %s make-large FOLDER | build FOLDER [ROUNDS] | candidates FOLDER [ROUNDS]\n", argv[0]);
  return 2;
}
