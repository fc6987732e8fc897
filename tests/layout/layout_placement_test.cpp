// The central property of the layout, on many folders: after a build, counting
// whole sectors from VIDEO_TS.IFO in child-list order, every file starts at the
// sector that the information files name. Checked on discs of the IFO builder
// with gaps of every kind, on real folders made by ffmpeg and dvdauthor, and on
// copies of those whose sector fields are shifted to open gaps. Also: a
// stream-backed tree and the same files on disk give the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "support/DvdFolder.h"
#include "support/IfoBuilder.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using layouttest::DvdRef;
using layouttest::FilesStartWhereNamed;
using layouttest::LibraryFindings;
using layouttest::NewDvd;
using layouttest::VideoTsChildren;
using testsupport::DiscFiles;
using testsupport::DiscShape;
using testsupport::kSectorBytes;
using testsupport::MakeDiscFiles;
using testsupport::NodeRef;
using testsupport::TitleSetShape;

// What a build produced, comparable between the two build operations: the
// code, the diagnostic's check and file, and every child of VIDEO_TS with its size.
std::vector<std::string> Outcome(quarn::burner::IVideoDVD* dvd) {
  const quarn::burner::LayoutDiagnostic diagnostic = layouttest::DiagnosticOf(dvd);
  std::vector<std::string> outcome = {std::to_string(dvd->GetLastError()),
                                      std::to_string(static_cast<int>(diagnostic.check)), diagnostic.file};
  NodeRef root;
  if (!dvd->GetResultTree(root.Receive())) return outcome;
  NodeRef videoTs = testsupport::Find(root.get(), "/VIDEO_TS");
  if (!videoTs) return outcome;
  quarn::burner::IDataFileList* children = videoTs->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    NodeRef child = NodeRef::Adopt(children->GetAt(i));
    const bool filler = child->GetSourceKind() == quarn::burner::kSourceKindFiller;
    outcome.push_back((filler ? std::string("<filler>") : std::string(child->GetName())) + " " +
                      std::to_string(child->GetSize()));
  }
  return outcome;
}

std::uint64_t FillerSectors(quarn::burner::IVideoDVD* dvd) {
  std::uint64_t sectors = 0;
  for (const std::string& name : VideoTsChildren(dvd)) {
    if (name.rfind("<filler ", 0) == 0) sectors += std::stoull(name.substr(8));
  }
  return sectors;
}

// Builds `files` both ways, expects the same outcome, and returns the folder
// build, whose files stay in `dir`.
DvdRef BuildBothWays(const DiscFiles& files, const testsupport::TempDir& dir) {
  NodeRef tree = testsupport::MakeDiscTree(files);
  DvdRef fromTree = NewDvd();
  fromTree->BuildFromTree(tree.get());
  const fs::path folder = testsupport::WriteDiscFolder(files, dir / "dvd");
  DvdRef fromFolder = NewDvd();
  fromFolder->BuildFromFolder(folder.u8string().c_str());
  EXPECT_EQ(Outcome(fromTree.get()), Outcome(fromFolder.get()));
  return fromFolder;
}

// Gaps the layout must fill, in sectors, each at one place of the disc.
struct Gaps {
  std::uint32_t afterManagerIfo = 0;   // after VIDEO_TS.IFO (with or without a menu)
  std::uint32_t afterManagerMenu = 0;  // after VIDEO_TS.VOB, before VIDEO_TS.BUP
  struct TitleSet {
    std::uint32_t before = 0;     // between the previous title set (or the manager) and this one
    std::uint32_t afterIfo = 0;   // after VTS_nn_0.IFO
    std::uint32_t afterMenu = 0;  // after VTS_nn_0.VOB
    std::uint32_t beforeBup = 0;  // after the last title file, before VTS_nn_0.BUP
  };
  std::vector<TitleSet> titleSets;
};

// A disc whose information files name the given gaps; files are tight otherwise.
DiscShape WithGaps(DiscShape disc, const Gaps& gaps) {
  // The information files' lengths do not depend on the sector fields.
  DiscFiles natural = MakeDiscFiles(disc);
  const auto sectorsOf = [&](const std::string& name) {
    return testsupport::WholeSectorsOf(testsupport::FindDiscFile(natural, name)->size());
  };
  auto& m = disc.manager;
  const std::uint32_t I = sectorsOf("VIDEO_TS.IFO");
  m.ifoSectors = I;
  if (m.menuBytes) {
    m.vmgmVobsSector = I + gaps.afterManagerIfo;
    m.vmgLastSector = *m.vmgmVobsSector + testsupport::WholeSectorsOf(*m.menuBytes) + gaps.afterManagerMenu + I - 1;
  } else {
    m.vmgLastSector = 2 * I - 1 + gaps.afterManagerIfo;
  }
  std::uint32_t start = *m.vmgLastSector + 1;
  for (std::size_t i = 0; i < disc.titleSets.size(); ++i) {
    TitleSetShape& t = disc.titleSets[i];
    const Gaps::TitleSet g = i < gaps.titleSets.size() ? gaps.titleSets[i] : Gaps::TitleSet{};
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02zu_0.IFO", i + 1);
    const std::uint32_t ti = sectorsOf(name);
    t.ifoSectors = ti;
    std::uint32_t sector = ti + g.afterIfo;
    if (t.menuBytes) {
      t.vtsmVobsSector = sector;
      sector += testsupport::WholeSectorsOf(*t.menuBytes) + g.afterMenu;
    }
    t.vtsttVobsSector = sector;
    for (const auto& [part, bytes] : t.titleFiles) sector += testsupport::WholeSectorsOf(bytes);
    t.vtsLastSector = sector + g.beforeBup + ti - 1;
    start += g.before;
    t.startSector = start;
    start += *t.vtsLastSector + 1;
  }
  return disc;
}

std::uint32_t Total(const Gaps& gaps) {
  std::uint32_t total = gaps.afterManagerIfo + gaps.afterManagerMenu;
  for (const Gaps::TitleSet& t : gaps.titleSets) total += t.before + t.afterIfo + t.afterMenu + t.beforeBup;
  return total;
}

DiscShape TwoTitleSets(bool menus) {
  DiscShape disc;
  if (menus) disc.manager.menuBytes = 12 * kSectorBytes;
  disc.titleSets.resize(2);
  for (TitleSetShape& t : disc.titleSets) {
    if (menus) t.menuBytes = 9 * kSectorBytes;
    t.titleFiles = {{1, 40 * kSectorBytes}, {2, 25 * kSectorBytes}};
  }
  return disc;
}

void ExpectLaidOut(const DiscShape& disc, std::uint32_t gapSectors) {
  const DiscFiles files = MakeDiscFiles(disc);
  testsupport::TempDir dir;
  DvdRef dvd = BuildBothWays(files, dir);
  ASSERT_EQ(dvd->GetLastError(), quarn::burner::NoError);
  EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), testsupport::NamedStartCount(testsupport::Names(files))));
  // Every gap is filled, and nothing more.
  EXPECT_EQ(FillerSectors(dvd.get()), gapSectors);
}

TEST(PlacementTest, EachKindOfGapIsFilled) {
  struct Case {
    const char* what;
    Gaps gaps;
  };
  const Case cases[] = {
      {"none", {}},
      {"after VIDEO_TS.IFO", {7, 0, {}}},
      {"after VIDEO_TS.VOB, before VIDEO_TS.BUP", {0, 5, {}}},
      {"before the first title set", {0, 0, {{3, 0, 0, 0}}}},
      {"between title sets", {0, 0, {{}, {11, 0, 0, 0}}}},
      {"after a title set's IFO", {0, 0, {{}, {0, 4, 0, 0}}}},
      {"after a title set's menu file", {0, 0, {{0, 0, 6, 0}}}},
      {"before a title set's backup copy", {0, 0, {{0, 0, 0, 2}, {0, 0, 0, 9}}}},
      {"everywhere at once", {1, 2, {{3, 4, 5, 6}, {7, 8, 9, 10}}}},
  };
  for (const bool menus : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (menus ? ", with menus" : ", without menus"));
      Gaps gaps = c.gaps;
      if (!menus) {
        // Without menu files a gap after the menu is a gap after the information file.
        gaps.afterManagerIfo += gaps.afterManagerMenu;
        gaps.afterManagerMenu = 0;
        for (Gaps::TitleSet& t : gaps.titleSets) {
          t.afterIfo += t.afterMenu;
          t.afterMenu = 0;
        }
      }
      ExpectLaidOut(WithGaps(TwoTitleSets(menus), gaps), Total(gaps));
    }
  }
}

// Discs of every shape: one to five title sets, menus or none, title files
// anywhere from 1 to 9, and gaps of random sizes at random places.
TEST(PlacementTest, RandomDiscsWithGapsAreLaidOut) {
  std::mt19937 random(6061);
  const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    DiscShape disc;
    Gaps gaps;
    if (below(2)) disc.manager.menuBytes = (1 + below(20)) * kSectorBytes;
    gaps.afterManagerIfo = below(2) * below(30);
    gaps.afterManagerMenu = disc.manager.menuBytes ? below(2) * below(30) : 0;
    disc.titleSets.resize(1 + below(5));
    for (TitleSetShape& t : disc.titleSets) {
      t.titles = 1 + static_cast<int>(below(3));
      if (below(2)) t.menuBytes = (1 + below(15)) * kSectorBytes;
      t.titleFiles.clear();
      for (int p = 1; p <= 9; ++p) {
        if (p == 1 || below(3) == 0) t.titleFiles.emplace_back(p, (1 + below(40)) * kSectorBytes);
      }
      // The first title file need not be VTS_nn_1.VOB.
      if (t.titleFiles.size() > 1 && below(2)) t.titleFiles.erase(t.titleFiles.begin());
      Gaps::TitleSet g;
      g.before = below(2) * below(50);
      g.afterIfo = below(2) * below(20);
      g.afterMenu = t.menuBytes ? below(2) * below(20) : 0;
      g.beforeBup = below(2) * below(20);
      gaps.titleSets.push_back(g);
    }
    // Information files longer than their tables now and then.
    disc.manager.ifoSectors = testsupport::WholeSectorsOf(MakeDiscFiles(disc).front().size()) + below(3);
    for (TitleSetShape& t : disc.titleSets) t.ifoSectors = 5 + below(4);
    ExpectLaidOut(WithGaps(disc, gaps), Total(gaps));
  }
}

// A file that ends in a partial sector is counted in whole sectors by the layout
// but written rounded up: what follows it lands a sector late, and the check says so.
TEST(PlacementTest, APartialSectorFileIsCaughtByThePlacementCheck) {
  DiscShape disc;
  disc.titleSets[0].titleFiles = {{1, 100 * kSectorBytes + 1}};
  const DiscFiles files = MakeDiscFiles(disc);
  NodeRef tree = testsupport::MakeDiscTree(files);
  DvdRef dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  const ::testing::AssertionResult placed = FilesStartWhereNamed(dvd.get(), 4);
  EXPECT_FALSE(placed);
  EXPECT_NE(std::string(placed.message())
                .find("VTS_01_0.BUP will start at sector 113, VTS_01_0.IFO names 112 "
                      "(VTS_01_1.VOB is 204801 bytes, not a whole number of sectors)"),
            std::string::npos)
      << placed.message();
  EXPECT_EQ(LibraryFindings(dvd.get()),
            std::vector<std::string>{"VTS_01_0.BUP will start at sector 113, VTS_01_0.IFO names 112 "
                                     "(VTS_01_1.VOB is 204801 bytes, not a whole number of sectors)"});

  // Only as many findings as the caller has room for are copied; the count
  // says how many there are. The second is the moved backup copy; the first,
  // the video manager's backup copy in the 16-sector block of VIDEO_TS.IFO
  // (the small disc puts them back to back).
  quarn::burner::LayoutFinding finding[2]{};
  std::uint32_t count = 99, compared = 99;
  ASSERT_TRUE(quarn::burner::GetLayoutFindings(dvd.get(), finding, 1, &count, &compared));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(compared, 4u);
  EXPECT_EQ(finding[0].kind, quarn::burner::FindingKind::BackupSharesBlock);
  EXPECT_STREQ(finding[0].file, "VIDEO_TS.BUP");
  EXPECT_EQ(finding[1].kind, quarn::burner::FindingKind{}) << "only one copied";
  ASSERT_TRUE(quarn::burner::GetLayoutFindings(dvd.get(), finding, 2, &count, &compared));
  EXPECT_EQ(finding[1].kind, quarn::burner::FindingKind::FileMoved);
  EXPECT_STREQ(finding[1].file, "VTS_01_0.BUP");
  EXPECT_EQ(finding[1].causeBytes, 204801);

  // A failed build leaves nothing to report; foreign objects and null pointers are refused.
  ASSERT_FALSE(dvd->BuildFromTree(nullptr));
  ASSERT_TRUE(quarn::burner::GetLayoutFindings(dvd.get(), nullptr, 0, &count, &compared));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(compared, 0u);
  EXPECT_FALSE(quarn::burner::GetLayoutFindings(nullptr, nullptr, 0, &count, nullptr));
  EXPECT_FALSE(quarn::burner::GetLayoutFindings(dvd.get(), nullptr, 0, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// Real folders made by ffmpeg and dvdauthor.

struct Variant {
  const char* name;
  bool menus;
};
const Variant kVariants[] = {{"pal-menu", true}, {"ntsc-menu", true}, {"pal-nomenu", false}, {"ntsc-nomenu", false}};
void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::uint32_t Get32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}
std::uint32_t Get16(const std::string& bytes, std::size_t offset) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset])) << 8) |
         static_cast<unsigned char>(bytes[offset + 1]);
}
void Add32(std::string& bytes, std::size_t offset, std::uint32_t k) {
  testsupport::PutBE32(bytes, offset, Get32(bytes, offset) + k);
}

std::vector<std::string> FileNames(const fs::path& videoTs) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(videoTs))
    names.push_back(entry.path().filename().string());
  return names;
}

// A copy of a real VIDEO_TS whose information files can be edited: each edit
// is written to the IFO and its BUP alike.
class EditableDisc {
 public:
  EditableDisc(const fs::path& original, const fs::path& copy) : videoTs_(copy / "VIDEO_TS") {
    fs::create_directories(videoTs_);
    fs::copy(original / "VIDEO_TS", videoTs_, fs::copy_options::recursive);
    manager_ = ReadAll(videoTs_ / "VIDEO_TS.IFO");
    const std::uint32_t table = Get32(manager_, 0xC4) * 2048;
    for (std::uint32_t t = 0; t < Get16(manager_, table); ++t) titleStarts_.push_back(table + 8 + 12 * t + 8);
    for (int n = 1; fs::exists(videoTs_ / TitleSetIfo(n)); ++n)
      titleSets_.push_back(ReadAll(videoTs_ / TitleSetIfo(n)));
  }

  int titleSetCount() const { return static_cast<int>(titleSets_.size()); }
  bool managerMenu() const { return Get32(manager_, 0xC0) != 0; }
  bool titleSetMenu(int n) const { return Get32(titleSets_[n - 1], 0xC0) != 0; }

  // Opens `k` sectors after VIDEO_TS.IFO: the menu (if any) and everything after it move.
  void ManagerAfterIfo(std::uint32_t k) {
    if (managerMenu()) Add32(manager_, 0xC0, k);
    ManagerAfterMenu(k);
  }
  // Opens `k` sectors before VIDEO_TS.BUP.
  void ManagerAfterMenu(std::uint32_t k) {
    Add32(manager_, 0x0C, k);
    MoveTitleSetsFrom(1, k);
  }
  // Opens `k` sectors before title set `n`.
  void BeforeTitleSet(int n, std::uint32_t k) { MoveTitleSetsFrom(n, k); }
  void TitleSetAfterIfo(int n, std::uint32_t k) {
    if (titleSetMenu(n)) Add32(titleSets_[n - 1], 0xC0, k);
    TitleSetAfterMenu(n, k);
  }
  void TitleSetAfterMenu(int n, std::uint32_t k) {
    Add32(titleSets_[n - 1], 0xC4, k);
    TitleSetBeforeBup(n, k);
  }
  void TitleSetBeforeBup(int n, std::uint32_t k) {
    Add32(titleSets_[n - 1], 0x0C, k);
    MoveTitleSetsFrom(n + 1, k);
  }

  void Write() const {
    for (const char* extension : {"IFO", "BUP"}) {
      WriteFile(videoTs_ / (std::string("VIDEO_TS.") + extension), manager_);
      for (int n = 1; n <= titleSetCount(); ++n) {
        std::string name = TitleSetIfo(n);
        name.replace(name.size() - 3, 3, extension);
        WriteFile(videoTs_ / name, titleSets_[n - 1]);
      }
    }
  }

 private:
  static std::string TitleSetIfo(int n) { return "VTS_0" + std::to_string(n) + "_0.IFO"; }
  static void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Title set `n` and every later one start `k` sectors later.
  void MoveTitleSetsFrom(int n, std::uint32_t k) {
    std::vector<std::uint32_t> starts;
    for (std::size_t at : titleStarts_) starts.push_back(Get32(manager_, at));
    std::vector<std::uint32_t> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (n > static_cast<int>(sorted.size())) return;
    const std::uint32_t from = sorted[static_cast<std::size_t>(n - 1)];
    for (std::size_t i = 0; i < titleStarts_.size(); ++i) {
      if (starts[i] >= from) Add32(manager_, titleStarts_[i], k);
    }
  }

  fs::path videoTs_;
  std::string manager_;
  std::vector<std::size_t> titleStarts_;  // offsets of the title entries' start sectors in VIDEO_TS.IFO
  std::vector<std::string> titleSets_;
};

class RealFolderTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    std::string why;
    folder_ = testsupport::SampleFolder(GetParam().name, &why);
    if (folder_.empty()) GTEST_SKIP() << "real DVD-Video samples skipped: " << why;
  }
  fs::path folder_;
};

TEST_P(RealFolderTest, FilesStartWhereTheInformationFilesSay) {
  DvdRef dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromFolder(folder_.u8string().c_str())) << std::hex << dvd->GetLastError();
  EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), testsupport::NamedStartCount(FileNames(folder_ / "VIDEO_TS"))));
  const std::vector<std::string> children = VideoTsChildren(dvd.get());
  ASSERT_GE(children.size(), 3u);
  if (!GetParam().menus) {
    // dvdauthor declares a video manager of at least 32 sectors: without a menu
    // the room lies between the information file and its backup copy.
    const std::string ifo = ReadAll(folder_ / "VIDEO_TS" / "VIDEO_TS.IFO");
    const std::uint32_t managerSectors = Get32(ifo, 0x0C) + 1;
    const std::uint32_t ifoSectors = static_cast<std::uint32_t>(ifo.size() / 2048);
    ASSERT_GT(managerSectors, 2 * ifoSectors);
    EXPECT_EQ(children[1], "<filler " + std::to_string(managerSectors - 2 * ifoSectors) + ">");
    EXPECT_EQ(children[2], "VIDEO_TS.BUP");
  }
}

TEST_P(RealFolderTest, ShiftedCopiesAreLaidOutWithTheirGaps) {
  DvdRef original = NewDvd();
  ASSERT_TRUE(original->BuildFromFolder(folder_.u8string().c_str()));
  const std::uint64_t originalFiller = FillerSectors(original.get());
  const int named = testsupport::NamedStartCount(FileNames(folder_ / "VIDEO_TS"));

  struct Shift {
    const char* what;
    std::function<void(EditableDisc&)> apply;
    std::uint32_t sectors;
  };
  const bool menus = GetParam().menus;
  std::vector<Shift> shifts = {
      {"after VIDEO_TS.IFO", [](EditableDisc& d) { d.ManagerAfterIfo(5); }, 5},
      {"before the first title set", [](EditableDisc& d) { d.BeforeTitleSet(1, 3); }, 3},
      {"between the title sets", [](EditableDisc& d) { d.BeforeTitleSet(2, 17); }, 17},
      {"after VTS_01_0.IFO", [](EditableDisc& d) { d.TitleSetAfterIfo(1, 2); }, 2},
      {"before VTS_02_0.BUP", [](EditableDisc& d) { d.TitleSetBeforeBup(2, 6); }, 6},
      {"before VTS_01_0.BUP", [](EditableDisc& d) { d.TitleSetBeforeBup(1, 1); }, 1},
  };
  if (menus) {
    shifts.push_back({"after VIDEO_TS.VOB", [](EditableDisc& d) { d.ManagerAfterMenu(4); }, 4});
    shifts.push_back({"after VTS_02_0.VOB", [](EditableDisc& d) { d.TitleSetAfterMenu(2, 8); }, 8});
  }
  std::vector<Shift> all = shifts;
  shifts.push_back({"all at once",
                    [all](EditableDisc& d) {
                      for (const Shift& s : all) s.apply(d);
                    },
                    0});
  for (const Shift& s : all) shifts.back().sectors += s.sectors;

  for (const Shift& shift : shifts) {
    SCOPED_TRACE(shift.what);
    testsupport::TempDir dir;
    EditableDisc disc(folder_, dir / "dvd");
    ASSERT_EQ(disc.titleSetCount(), 2);
    shift.apply(disc);
    disc.Write();
    DvdRef dvd = NewDvd();
    ASSERT_TRUE(dvd->BuildFromFolder((dir / "dvd").u8string().c_str())) << std::hex << dvd->GetLastError();
    EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), named));
    EXPECT_EQ(FillerSectors(dvd.get()), originalFiller + shift.sectors);
  }
}

// The same files as a stream-backed tree and on disk give the same result tree.
TEST_P(RealFolderTest, StreamTreeAndFolderGiveTheSameResult) {
  DiscFiles files;
  for (const std::string& name : FileNames(folder_ / "VIDEO_TS")) {
    files.push_back({name, ReadAll(folder_ / "VIDEO_TS" / name), 0});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  testsupport::TempDir dir;
  DvdRef dvd = BuildBothWays(files, dir);
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::NoError);
}

INSTANTIATE_TEST_SUITE_P(Samples, RealFolderTest, ::testing::ValuesIn(kVariants), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

// Failing builds, partial sectors and gaps agree between the two build operations too.
TEST(PlacementTest, StreamTreeAndFolderGiveTheSameResult) {
  struct Case {
    const char* what;
    std::function<void(DiscFiles&)> damage;
  };
  const Case cases[] = {
      {"a sound disc", [](DiscFiles&) {}},
      {"a partial last title sector",
       [](DiscFiles& f) { testsupport::FindDiscFile(f, "VTS_02_2.VOB")->zeroBytes -= 1000; }},
      {"a missing backup copy", [](DiscFiles& f) { testsupport::RemoveDiscFile(f, "VTS_02_0.BUP"); }},
      {"an empty menu file", [](DiscFiles& f) { testsupport::FindDiscFile(f, "VIDEO_TS.VOB")->zeroBytes = 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscFiles files = MakeDiscFiles(WithGaps(TwoTitleSets(true), Gaps{2, 3, {{4, 5, 6, 7}, {8, 9, 10, 11}}}));
    c.damage(files);
    testsupport::TempDir dir;
    BuildBothWays(files, dir);
  }
}

}  // namespace
