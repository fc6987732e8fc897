// Writes a hostile disc image (fuzz/HostileImages.h), to measure what verify
// costs on it and to seed the fuzz targets:
//
//   make_hostile_image path-table-chain GOOD.iso RECORDS OUT.iso
//       GOOD.iso with its ISO 9660 path tables replaced by RECORDS records,
//       each the parent of the next (40000: a sample image grows to 4 MB).
//   make_hostile_image fragmented-ifo FOLDER OUT.iso [--one-byte-extents N]
//       [--vobus N] [--repeated-sectors N] [--title-set N] [--flat]
//       a UDF image of FOLDER/VIDEO_TS whose title set information file and its
//       backup are cut into N one-byte extents (default 163840) in front of a
//       VOBU address map of N entries (default 2700000); --flat records both
//       whole instead (a clean disc with a huge map).
//   make_hostile_image shared-chain FILES CHAIN OUT.iso
//       a UDF image of FILES files that all continue in one chain of CHAIN
//       allocation extent descriptors (at most 1024), each naming one sector
//       252 times.
//
// Prints the image's size; exits 0 when written, 1 on a failure, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fuzz/HostileImages.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make_hostile_image path-table-chain GOOD.iso RECORDS OUT.iso\n"
               "       make_hostile_image fragmented-ifo FOLDER OUT.iso [--one-byte-extents N] [--vobus N]\n"
               "                          [--repeated-sectors N] [--title-set N] [--flat]\n"
               "       make_hostile_image shared-chain FILES CHAIN OUT.iso\n");
  return 2;
}

bool Number(const char* text, std::uint32_t* value) {
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || n > 0xFFFFFFFFull) return false;
  *value = static_cast<std::uint32_t>(n);
  return true;
}

void Write(const std::string& path, const hostile::Bytes& image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  std::printf("%s: %zu bytes\n", path.c_str(), image.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  try {
    if (mode == "path-table-chain") {
      std::uint32_t records = 0;
      if (argc != 5 || !Number(argv[3], &records) || records == 0) return Usage();
      std::ifstream in(argv[2], std::ios::binary);
      if (!in) throw std::runtime_error(std::string("cannot open ") + argv[2]);
      hostile::Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Write(argv[4], hostile::ChainPathTables(std::move(good), records));
      return 0;
    }
    if (mode == "shared-chain") {
      std::uint32_t files = 0, chain = 0;
      if (argc != 5 || !Number(argv[2], &files) || !Number(argv[3], &chain)) return Usage();
      Write(argv[4], hostile::SharedChainImage(files, chain));
      return 0;
    }
    if (mode == "fragmented-ifo") {
      if (argc < 4) return Usage();
      hostile::FragmentedIfoOptions options;
      for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--flat") {
          options.flat = true;
          options.oneByteExtents = 0;
          continue;
        }
        std::uint32_t* value = option == "--one-byte-extents"   ? &options.oneByteExtents
                               : option == "--vobus"            ? &options.vobuEntries
                               : option == "--repeated-sectors" ? &options.repeatedSectors
                               : option == "--title-set"        ? &options.titleSet
                                                                : nullptr;
        if (value == nullptr || i + 1 >= argc || !Number(argv[++i], value)) return Usage();
      }
      Write(argv[3], hostile::FragmentedIfoImage(hostile::ReadVideoTs(argv[2]), options));
      return 0;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_hostile_image: %s\n", failure.what());
    return 1;
  }
  return Usage();
}
