// Names that collide once ISO 9660 and Joliet have changed them (case folded,
// characters replaced, cut at 8.3 or at 64 units): every name of every file
// system must lead to the bytes of the file it was made from. Folders of such
// names are loaded from disk and written by this library, then read back by
// its image reader (IDiscImage, which shares no code with the writer) and, where
// installed, by isoinfo and 7z. Every file holds "I am <its path>", so the
// bytes behind a name say which file the name was given to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datadisc/format/Iso9660.h"
#include "datadisc/tree/Text.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::burner::DiscImageFile;
using quarn::burner::DiscImageFinding;
using quarn::burner::IDiscImage;
using quarn::burner::kDiscFileSystemIso9660;
using quarn::burner::kDiscFileSystemJoliet;
using quarn::burner::kDiscFileSystemUdf;
using quarn::burner::Library;
using testsupport::TempDir;

constexpr std::size_t kSector = 2048;
const std::string kPrefix = "I am ";

// A tree as the test made it: every folder's children (name => is a folder),
// "" for the root, paths "/"-separated without a leading "/".
struct Tree {
  std::map<std::string, std::map<std::string, bool>> children;
  std::set<std::string> files;
};

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

void AddFile(const TempDir& dir, Tree* tree, const std::string& folder, const std::string& name) {
  const std::string path = Join(folder, name);
  dir.WriteFile("tree/" + path, kPrefix + path);
  tree->children[folder][name] = false;
  tree->files.insert(path);
}

void AddFolder(const TempDir& dir, Tree* tree, const std::string& folder, const std::string& name) {
  dir.MakeDir("tree/" + Join(folder, name));
  tree->children[folder][name] = true;
  tree->children[Join(folder, name)];
}

// A name built to collide with others once a side has changed it.
std::string CollidingName(std::mt19937& random) {
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  auto some = [&](const std::vector<std::string>& from, int most) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, most)(random);
    for (int i = 0; i < count; ++i) text += pick(from);
    return text;
  };
  const std::vector<std::string> small = {"a", "A", "_", "*", "?", ":", "b", "1"};
  const std::vector<std::string> extensions = {"", ".txt", ".TXT", ".text", ".tx*", ".t", "."};
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:  // characters replaced, case folded
      return some(small, 3) + pick(extensions);
    case 1:  // cut at 8.3
      return pick({"longname", "LongName", "LONGNAME", "longnam1", "longna*e"}) + some(small, 2) + pick(extensions);
    case 2:  // cut at 64 units by Joliet
      return std::string(std::uniform_int_distribution<std::size_t>(56, 66)(random), pick({"x", "X"})[0]) +
             some(small, 4) + pick(extensions);
    case 3:  // around 31 characters
      return std::string(std::uniform_int_distribution<std::size_t>(28, 33)(random), 'n') + some(small, 2) +
             pick(extensions);
    case 4:  // numbers that cut to one another's names
      return pick({"file_", "FILE_", "file*"}) + std::to_string(std::uniform_int_distribution<int>(1, 3000)(random));
    default:  // accents, which level 1 drops
      return pick({"caf", "Caf", "CAF"}) + pick({"\u00e9", "e", "E", "\u00c9", "_", "*"}) + pick(extensions);
  }
}

void RandomTree(const TempDir& dir, Tree* tree, unsigned seed, int files) {
  std::mt19937 random(seed);
  std::vector<std::string> folders = {""};
  for (int i = 0; i < 6; ++i) {
    const std::string name = CollidingName(random);
    if (tree->children[""].count(name) == 0) {
      AddFolder(dir, tree, "", name);
      folders.push_back(name);
    }
  }
  for (int i = 0; i < files; ++i) {
    const std::string& folder = folders[static_cast<std::size_t>(i) % folders.size()];
    const std::string name = CollidingName(random);
    if (tree->children[folder].count(name) == 0) AddFile(dir, tree, folder, name);
  }
}

// Writes `dir`/tree as a DVD-Video mode image with this library.
void WriteImage(const TempDir& dir, const fs::path& image) {
  quarn::Ref<quarn::burner::IDataDisc> disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(Library::CreateDataDisc());
  ASSERT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
  ASSERT_TRUE(disc->LoadFolder((dir / "tree").u8string().c_str(), 0));
  quarn::burner::ImageWriteOptions options;
  options.timestamp = 1700000000;
  ASSERT_TRUE(disc->WriteImage(image.u8string().c_str(), &options)) << disc->GetImageErrorText();
}

// One side as the image reader reports it: recorded path ("/A_1") => bytes.
using SideFiles = std::map<std::string, std::string>;

SideFiles ReadSide(IDiscImage* image, std::uint32_t fileSystem) {
  SideFiles side;
  for (std::uint32_t i = 0; i < image->GetSideFileCount(fileSystem); ++i) {
    DiscImageFile file{};
    EXPECT_TRUE(image->GetSideFile(fileSystem, i, &file));
    std::string bytes;
    if (file.bytes > 0) {
      EXPECT_LE(file.bytes, static_cast<std::int64_t>(kSector)) << file.path;
      std::vector<char> sector(kSector);
      EXPECT_TRUE(image->ReadSectors(file.firstSector, 1, sector.data())) << file.path;
      bytes.assign(sector.data(), static_cast<std::size_t>(std::min<std::int64_t>(file.bytes, kSector)));
    }
    EXPECT_TRUE(side.emplace(file.path, bytes).second) << "recorded twice: " << file.path;
  }
  return side;
}

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream stream(path);
  for (std::string part; std::getline(stream, part, '/');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The name a side records for `name` before any collision, as the reader shows
// it: without the version, and on ISO 9660 without the dot of an empty extension.
std::string Wanted(const std::string& name, bool isFolder, bool joliet) {
  std::u16string wide;
  EXPECT_TRUE(quarn::datadisc::DecodeUtf8(name, &wide));
  std::string shown = joliet ? quarn::datadisc::EncodeUtf8(quarn::datadisc::iso9660::JolietName(wide, isFolder))
                             : quarn::datadisc::iso9660::LevelOneName(wide, isFolder);
  if (!isFolder) {
    shown.erase(shown.rfind(';'));
    if (!joliet && !shown.empty() && shown.back() == '.') shown.pop_back();
  }
  return shown;
}

// How faithfully `shown` records `name`: 0 as it is, 1 only upper-cased, 2 otherwise.
int Fidelity(const std::string& name, const std::string& shown) {
  if (shown == name) return 0;
  return shown == Upper(name) ? 1 : 2;
}

// The property, for one side: the recorded names of every folder's children
// and the children they came from (told by the bytes) pair one to one; a name
// that is some child's unnumbered name belongs to the most faithful child that
// wants it; a child gets a numbered name only when another child holds its
// unnumbered one.
void CheckSide(const Tree& tree, const SideFiles& side, std::uint32_t fileSystem, const std::string& what) {
  SCOPED_TRACE(what);
  const bool udf = fileSystem == kDiscFileSystemUdf;
  const bool joliet = fileSystem == kDiscFileSystemJoliet;
  ASSERT_EQ(side.size(), tree.files.size());
  std::map<std::string, std::map<std::string, std::string>> recordedOf;  // folder => child => recorded name
  std::set<std::string> origins;
  for (const auto& [recorded, bytes] : side) {
    ASSERT_EQ(bytes.compare(0, kPrefix.size(), kPrefix), 0) << recorded << " holds no file's bytes";
    const std::string origin = bytes.substr(kPrefix.size());
    ASSERT_EQ(tree.files.count(origin), 1u) << recorded << " holds " << bytes;
    EXPECT_TRUE(origins.insert(origin).second) << origin << " is recorded twice";
    const std::vector<std::string> names = Split(recorded);
    const std::vector<std::string> parts = Split(origin);
    ASSERT_EQ(names.size(), parts.size()) << recorded << " holds the bytes of " << origin;
    std::string folder;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const auto [at, added] = recordedOf[folder].emplace(parts[k], names[k]);
      EXPECT_EQ(at->second, names[k]) << Join(folder, parts[k]) << " is recorded under two names";
      folder = Join(folder, parts[k]);
    }
    if (udf) {
      EXPECT_EQ(recorded, "/" + origin);
    }
  }
  if (udf) return;
  for (const auto& [folder, recorded] : recordedOf) {
    const std::map<std::string, bool>& children = tree.children.at(folder);
    std::map<std::string, std::string> originOf;  // recorded name => child
    // The children that want each unnumbered name, with their best fidelity.
    std::map<std::string, int> best;  // shown names: a file and a folder collide too
    for (const auto& [child, name] : recorded) {
      EXPECT_TRUE(originOf.emplace(name, child).second)
          << Join(folder, name) << " leads to both " << originOf[name] << " and " << child;
      const bool isFolder = children.at(child);
      const std::string wanted = Wanted(child, isFolder, joliet);
      const int fidelity = joliet ? (wanted == child ? 0 : 1) : Fidelity(child, wanted);
      auto [at, added] = best.emplace(wanted, fidelity);
      if (!added) at->second = std::min(at->second, fidelity);
    }
    for (const auto& [child, name] : recorded) {
      const bool isFolder = children.at(child);
      const std::string wanted = Wanted(child, isFolder, joliet);
      if (name == wanted) {
        const int fidelity = joliet ? (wanted == child ? 0 : 1) : Fidelity(child, wanted);
        EXPECT_EQ(fidelity, best.at(wanted))
            << Join(folder, name) << " went to " << child << " over a child it records more faithfully";
        continue;
      }
      // A numbered name: its own is held by another child, and it is nobody's own.
      const auto holder = originOf.find(wanted);
      EXPECT_TRUE(holder != originOf.end() && holder->second != child &&
                  Wanted(holder->second, children.at(holder->second), joliet) == wanted)
          << child << " was given " << name << " while " << wanted << " is not another child's";
      EXPECT_EQ(best.count(name), 0u) << Join(folder, name) << " is the own name of another child, yet leads to "
                                      << child;
    }
  }
}

struct Command {
  int status = -1;
  std::string output;
};

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Command Run(const std::string& command, const fs::path& scratch) {
  Command run;
  const fs::path out = scratch / "command.out";
  run.status = std::system((command + " >" + ShellQuote(out.string()) + " 2>&1").c_str());
  std::ifstream in(out, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

bool HaveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// isoinfo's listing of one side: recorded path (as the image reader shows it) => sector.
std::map<std::string, std::int64_t> IsoinfoListing(const std::string& listing, bool joliet) {
  std::map<std::string, std::int64_t> files;
  std::stringstream lines(listing);
  std::string folder;
  const std::string heading = "Directory listing of ";
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, heading.size(), heading) == 0) {
      folder = line.substr(heading.size());
      continue;
    }
    const std::size_t open = line.find('[');
    const std::size_t close = line.find("]  ", open);
    if (line.empty() || line[0] != '-' || open == std::string::npos || close == std::string::npos) continue;
    std::string name = line.substr(close + 3);
    if (!name.empty() && name.back() == ' ') name.pop_back();
    name.erase(name.rfind(';'));
    if (!joliet && !name.empty() && name.back() == '.') name.pop_back();
    files[folder + name] = std::stoll(line.substr(open + 1));
  }
  return files;
}

std::string WithoutEndingDots(const std::string& path) {
  std::string shown;
  for (const std::string& part : Split(path)) {
    std::string name = part;
    while (!name.empty() && name.back() == '.') name.pop_back();
    shown += "/" + name;
  }
  return shown;
}

// The peers' view of the image: isoinfo lists both ISO 9660 sides and extracts
// some files; 7z extracts the UDF side and, as an ISO image, the Joliet side.
void CheckPeers(const fs::path& image, IDiscImage* reader, const std::map<std::uint32_t, SideFiles>& sides,
                const fs::path& scratch) {
  if (HaveTool("isoinfo")) {
    for (const std::uint32_t fileSystem : {kDiscFileSystemIso9660, kDiscFileSystemJoliet}) {
      const bool joliet = fileSystem == kDiscFileSystemJoliet;
      SCOPED_TRACE(joliet ? "isoinfo -J" : "isoinfo");
      const Command list =
          Run(std::string("isoinfo ") + (joliet ? "-J " : "") + "-l -i " + ShellQuote(image.string()), scratch);
      ASSERT_EQ(list.status, 0) << list.output;
      std::map<std::string, std::int64_t> ours;
      for (std::uint32_t i = 0; i < reader->GetSideFileCount(fileSystem); ++i) {
        DiscImageFile file{};
        ASSERT_TRUE(reader->GetSideFile(fileSystem, i, &file));
        const std::string path = file.path;
        // isoinfo shows Joliet names in its own character set: ASCII ones are compared.
        if (std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
          ours[path] = file.firstSector;
        }
      }
      std::map<std::string, std::int64_t> listed = IsoinfoListing(list.output, joliet);
      for (auto it = listed.begin(); it != listed.end();) {
        const bool ascii = std::all_of(it->first.begin(), it->first.end(),
                                       [](char c) { return c != '?' && static_cast<unsigned char>(c) < 0x80; });
        it = ours.count(it->first) == 0 && !ascii ? listed.erase(it) : ++it;
      }
      EXPECT_EQ(listed, ours);
      // A few files extracted by name.
      const SideFiles& side = sides.at(fileSystem);
      std::size_t step = std::max<std::size_t>(1, side.size() / 8);
      std::size_t index = 0;
      for (const auto& [path, bytes] : side) {
        if (index++ % step != 0 || ours.count(path) == 0) continue;
        const std::string recorded = path + (joliet ? ";1" : (path.find('.') == std::string::npos ? ".;1" : ";1"));
        const Command extract = Run(std::string("isoinfo ") + (joliet ? "-J " : "") + "-i " +
                                        ShellQuote(image.string()) + " -x " + ShellQuote(recorded),
                                    scratch);
        EXPECT_EQ(extract.output, bytes) << recorded;
      }
    }
  } else {
    std::printf("isoinfo not found (genisoimage package): its ISO 9660 and Joliet checks skipped\n");
  }
  if (HaveTool("7z")) {
    for (const std::uint32_t fileSystem : {kDiscFileSystemUdf, kDiscFileSystemJoliet}) {
      const bool udf = fileSystem == kDiscFileSystemUdf;
      SCOPED_TRACE(udf ? "7z (UDF)" : "7z -tiso (Joliet)");
      const fs::path out = scratch / (udf ? "7z-udf" : "7z-joliet");
      const Command extract = Run(std::string("7z x -y ") + (udf ? "" : "-tiso ") + "-o" + ShellQuote(out.string()) +
                                      " " + ShellQuote(image.string()),
                                  scratch);
      ASSERT_EQ(extract.status, 0) << extract.output;
      // On the ISO side 7z drops the dots that end some names, as Windows
      // does: names are compared without them, and those that then fall
      // together (a folder's included) are left out.
      auto shown = [udf](const std::string& path) { return udf ? path : WithoutEndingDots(path); };
      std::set<std::string> fallen;
      SideFiles extracted;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string path = shown("/" + entry.path().lexically_relative(out).generic_u8string());
        if (!extracted.emplace(path, std::string(std::istreambuf_iterator<char>(in), {})).second) fallen.insert(path);
      }
      SideFiles expected;
      std::map<std::string, std::set<std::string>> foldersOf;  // shown folder => recorded folders
      for (const auto& [path, bytes] : sides.at(fileSystem)) {
        const std::string folder = path.substr(0, path.rfind('/'));
        foldersOf[shown(folder)].insert(folder);
        if (!expected.emplace(shown(path), bytes).second) fallen.insert(shown(path));
      }
      for (const auto& [path, bytes] : sides.at(fileSystem)) {
        if (foldersOf[shown(path.substr(0, path.rfind('/')))].size() > 1) fallen.insert(shown(path));
      }
      for (const std::string& path : fallen) {
        extracted.erase(path);
        expected.erase(path);
      }
      EXPECT_EQ(extracted.size(), expected.size());
      for (const auto& [path, bytes] : expected) {
        const auto found = extracted.find(path);
        EXPECT_TRUE(found != extracted.end() && found->second == bytes) << path << " does not hold " << bytes;
      }
    }
  } else {
    std::printf("7z not found (7zip package): its UDF and Joliet checks skipped\n");
  }
}

void CheckImage(const TempDir& dir, const Tree& tree, bool peers) {
  const fs::path image = dir / "names.iso";
  ASSERT_NO_FATAL_FAILURE(WriteImage(dir, image));
  quarn::Ref<IDiscImage> reader = quarn::Ref<IDiscImage>::Adopt(Library::CreateDiscImage());
  ASSERT_TRUE(reader->Open(image.u8string().c_str())) << reader->GetOpenErrorText();
  for (std::uint32_t i = 0; i < reader->GetFindingCount(); ++i) {
    DiscImageFinding finding{};
    ASSERT_TRUE(reader->GetFinding(i, &finding));
    EXPECT_NE(finding.severity, quarn::burner::kDiscFindingError) << finding.check << ": " << finding.text;
  }
  std::map<std::uint32_t, SideFiles> sides;
  for (const std::uint32_t fileSystem : {kDiscFileSystemUdf, kDiscFileSystemIso9660, kDiscFileSystemJoliet}) {
    sides[fileSystem] = ReadSide(reader.get(), fileSystem);
    CheckSide(tree, sides[fileSystem], fileSystem,
              fileSystem == kDiscFileSystemUdf      ? "UDF"
              : fileSystem == kDiscFileSystemJoliet ? "Joliet"
                                                    : "ISO 9660");
  }
  if (peers) CheckPeers(image, reader.get(), sides, dir.path());
}

TEST(ImageNamesTest, ReplacedCharacterDoesNotTakeTheNameOfTheFileThatHasIt) {
  // A Windows folder holds no two names that differ only in case, and no name
  // with * ? : in it or with a final dot, so these collisions cannot be made on
  // disk there; the naming is the same code on every platform.
  if (VIDEODVD_TARGET_WINDOWS) GTEST_SKIP() << "a Windows folder cannot hold these names";
  TempDir dir;
  Tree tree;
  dir.MakeDir("tree");
  AddFile(dir, &tree, "", "a_");
  AddFile(dir, &tree, "", "a*");
  AddFolder(dir, &tree, "", "b*");
  AddFile(dir, &tree, "b*", "in b*");
  AddFolder(dir, &tree, "", "b_");
  AddFile(dir, &tree, "b_", "in b_");
  CheckImage(dir, tree, true);
}

TEST(ImageNamesTest, NumberedNamesDoNotTakeTheNamesOfLaterFiles) {
  // file_1000 cuts to FILE_100, whose numbered forms FILE_101 ... are the
  // names of other files of the folder.
  TempDir dir;
  Tree tree;
  dir.MakeDir("tree");
  AddFolder(dir, &tree, "", "DATA");
  for (int i = 1; i <= 3000; ++i) AddFile(dir, &tree, "DATA", "file_" + std::to_string(i));
  CheckImage(dir, tree, true);
}

TEST(ImageNamesTest, RandomCollidingNamesLeadToTheirOwnBytes) {
  // A Windows folder holds no two names that differ only in case, and no name
  // with * ? : in it or with a final dot, so these collisions cannot be made on
  // disk there; the naming is the same code on every platform.
  if (VIDEODVD_TARGET_WINDOWS) GTEST_SKIP() << "a Windows folder cannot hold these names";
  // Fixed seeds, so a failure is seen again; thousands of names in all.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    Tree tree;
    dir.MakeDir("tree");
    RandomTree(dir, &tree, seed, 700);
    CheckImage(dir, tree, seed <= 2);
  }
}

}  // namespace
