// Disc image writing throughput, in one run and on one folder:
//   cat of every source file to /dev/null (the floor: reading the bytes once),
//   the image writer (UDF + ISO 9660 bridge),
//   genisoimage -dvd-video -udf -o (a peer that writes the same kind of image).
//
//   bench_image WORK_DIR [LARGE_FILES [GIB_EACH [ROUNDS]]]
//
// WORK_DIR receives a sample DVD-Video folder (scripts/make-sample-dvd.sh) and
// LARGE_FILES (default 3) files of GIB_EACH GiB (default 1) in EXTRAS; they
// are kept between runs. The images are deleted after each measurement. The
// sources are read once before the first measurement so that every contender
// starts with the same page cache. The image writer flushes its image to the
// disk before it renames it into place, so the copy and the peer are measured
// both as they are and followed by a sync of what they wrote.
// The contenders take turns for ROUNDS rounds (default 3); each one's best
// time is reported, so that the write-back of one round's image disturbs the
// others as little as possible.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "datadisc/writer/ImageWriter.h"

namespace {

namespace fs = std::filesystem;
using quarn::datadisc::ImageNode;

double Seconds(const std::function<bool()>& work, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MakeLargeFile(const fs::path& path, std::uint64_t size) {
  if (fs::exists(path) && fs::file_size(path) == size) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ size ^ std::hash<std::string>()(path.filename().string());
  for (std::uint64_t written = 0; written < size; written += block.size() * 8) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(std::min<std::uint64_t>(block.size() * 8, size - written)));
  }
}

// VIDEO_TS files in disc order: video manager, then each title set's IFO, VOBs, BUP.
std::string DiscKey(const std::string& name) {
  const bool vts = name.rfind("VTS_", 0) == 0;
  const std::string set = vts ? name.substr(4, 2) : "00";
  const std::string ext = name.substr(name.size() - 3);
  return set + (ext == "IFO" ? "0" : ext == "VOB" ? "1" : "2") + (vts ? name.substr(7, 1) : "0");
}

ImageNode FolderNode(const fs::path& folder, const std::string& name, bool discOrder, std::vector<fs::path>* files) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end(), [discOrder](const fs::path& a, const fs::path& b) {
    return discOrder ? DiscKey(a.filename().string()) < DiscKey(b.filename().string()) : a < b;
  });
  ImageNode node = ImageNode::Folder(name);
  for (const fs::path& entry : entries) {
    const std::string child = entry.filename().string();
    if (fs::is_directory(entry)) {
      node.children.push_back(FolderNode(entry, child, child == "VIDEO_TS", files));
    } else {
      node.children.push_back(ImageNode::DiskFile(child, entry.string(), fs::file_size(entry)));
      files->push_back(entry);
    }
  }
  return node;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WORK_DIR [LARGE_FILES [GIB_EACH]]\n", argv[0]);
    return 2;
  }
  const fs::path work = fs::absolute(argv[1]);
  const int largeFiles = argc > 2 ? std::atoi(argv[2]) : 3;
  const double gibEach = argc > 3 ? std::atof(argv[3]) : 1.0;
  const int rounds = std::max(1, argc > 4 ? std::atoi(argv[4]) : 3);
  const fs::path source = work / "src";
  fs::create_directories(source / "EXTRAS");
  fs::create_directories(source / "AUDIO_TS");
  if (!fs::exists(source / "VIDEO_TS" / "VIDEO_TS.IFO")) {
    const std::string command = std::string("\"") + VIDEODVD_SOURCE_DIR + "/scripts/make-sample-dvd.sh\" \"" +
                                (work / "sample").string() + "\" >/dev/null && mv \"" +
                                (work / "sample" / "VIDEO_TS").string() + "\" \"" + source.string() + "/\"";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot make the sample DVD-Video folder\n");
      return 1;
    }
  }
  for (int i = 0; i < largeFiles; ++i) {
    MakeLargeFile(source / "EXTRAS" / ("large" + std::to_string(i) + ".bin"),
                  static_cast<std::uint64_t>(gibEach * 1073741824.0) / 2048 * 2048);
  }

  std::vector<fs::path> files;
  const ImageNode root = FolderNode(source, "", false, &files);
  std::uint64_t bytes = 0;
  std::string catList;
  for (const fs::path& file : files) {
    bytes += fs::file_size(file);
    catList += " \"" + file.string() + "\"";
  }
  const std::string cat = "cat" + catList + " >/dev/null";
  if (std::system(cat.c_str()) != 0) {  // also warms the page cache for everyone
    std::fprintf(stderr, "cannot read the source files\n");
    return 1;
  }

  std::printf("folder: %zu files, %.1f MiB (sample DVD-Video + %d large files)\n", files.size(), bytes / 1048576.0,
              largeFiles);
  std::printf("%-36s %10s %10s   (best of %d rounds)\n", "contender", "seconds", "MiB/s", rounds);
  auto report = [bytes](const char* name, double seconds, bool succeeded) {
    if (!succeeded) {
      std::printf("%-36s %10s\n", name, "failed");
      return;
    }
    std::printf("%-36s %10.2f %10.1f\n", name, seconds, bytes / 1048576.0 / seconds);
  };

  const fs::path ours = work / "videodvd.iso";
  quarn::datadisc::ImageOptions options;
  options.destination = ours.string();
  options.volumeLabel = "BENCH";
  options.timestamp = 1700000000;
  quarn::datadisc::ImageResult result;
  const fs::path theirs = work / "genisoimage.iso";
  const bool haveGenisoimage = std::system("command -v genisoimage >/dev/null 2>&1") == 0;
  const std::string genisoimage =
      "genisoimage -quiet -dvd-video -udf -o \"" + theirs.string() + "\" \"" + source.string() + "\" 2>/dev/null";

  struct Contender {
    const char* name;
    std::function<bool()> run;
    double best = 1e300;
    bool ok = true;
  };
  const std::string durablePeer = genisoimage + " && sync \"" + theirs.string() + "\"";
  const fs::path copied = work / "copy.bin";
  const std::string durableCopy =
      "cat" + catList + " > \"" + copied.string() + "\" && sync \"" + copied.string() + "\"";
  std::vector<Contender> contenders = {
      {"cat FILES > /dev/null", [&] { return std::system(cat.c_str()) == 0; }},
      {"cat FILES > FILE && sync FILE",
       [&] {
         const bool written = std::system(durableCopy.c_str()) == 0;
         fs::remove(copied);
         return written;
       }},
      {"image writer (UDF 1.02 + ISO 9660)",
       [&] {
         const bool written = quarn::datadisc::WriteDiscImage(root, options, &result);
         if (!written) std::fprintf(stderr, "%s\n", result.message.c_str());
         fs::remove(ours);
         return written;
       }},
  };
  if (haveGenisoimage) {
    contenders.push_back({"genisoimage -dvd-video -udf -o", [&] {
                            const bool written = std::system(genisoimage.c_str()) == 0;
                            fs::remove(theirs);
                            return written;
                          }});
    contenders.push_back({"genisoimage ... && sync IMAGE", [&] {
                            const bool written = std::system(durablePeer.c_str()) == 0;
                            fs::remove(theirs);
                            return written;
                          }});
  }
  for (int round = 0; round < rounds; ++round) {
    for (Contender& contender : contenders) {
      bool succeeded = false;
      const double seconds = Seconds(contender.run, &succeeded);
      contender.ok = contender.ok && succeeded;
      contender.best = std::min(contender.best, seconds);
    }
  }
  for (const Contender& contender : contenders) report(contender.name, contender.best, contender.ok);
  if (!haveGenisoimage) std::printf("genisoimage not found: install the genisoimage package to compare\n");
  return 0;
}
