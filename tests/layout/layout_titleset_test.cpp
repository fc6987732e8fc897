// The title set layout: fillers, the title set numbers, its checks in their
// order and the codes and diagnostics they report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "support/DvdFolder.h"
#include "support/IfoBuilder.h"

namespace {

using layouttest::DiagnosticOf;
using layouttest::FilesStartWhereNamed;
using layouttest::NewDvd;
using layouttest::VideoTsChildren;
using quarn::burner::LayoutCheck;
using testsupport::DiscFiles;
using testsupport::DiscShape;
using testsupport::kSectorBytes;
using testsupport::MakeDiscFiles;
using testsupport::NodeRef;
using testsupport::TitleSetShape;
using Names = std::vector<std::string>;

// Every expected listing in this fixture opens with this pair. The discs here have no
// VIDEO_TS.VOB, so the two manager files stand next to each other and title set 1 follows at once.
const Names kManager = {"VIDEO_TS.IFO", "VIDEO_TS.BUP"};

// Takes `head` by value and appends to that copy, so kManager stays unchanged and calls can be
// nested to join three lists.
Names Then(Names head, const Names& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// I = 20, a menu of 50 sectors at 20, title files of 500 and 300 sectors from 80,
// vts_last_sector 904: 905 sectors against the 890 needed.
TitleSetShape WorkedExample() {
  TitleSetShape t;
  t.ifoSectors = 20;
  t.menuBytes = 50 * kSectorBytes;
  t.vtsmVobsSector = 20;
  // The menu fills sectors 20 to 69, so naming 80 here leaves ten sectors, 70 to 79, for the first
  // filler.
  t.vtsttVobsSector = 80;
  t.titleFiles = {{1, 500 * kSectorBytes}, {2, 300 * kSectorBytes}};
  // A sector number counted from 0 at the title set's start, not a length. The title files end at
  // sector 879 and the 20-sector backup must end at 904, so it starts at 885 and sectors 880 to
  // 884 become the second filler.
  t.vtsLastSector = 904;
  return t;
}

TEST(TitleSetLayoutTest, FillersPutEveryFileWhereTheTitleSetSays) {
  const Names example = {"VTS_01_0.IFO", "VTS_01_0.VOB", "<filler 10>", "VTS_01_1.VOB",
                         "VTS_01_2.VOB", "<filler 5>",   "VTS_01_0.BUP"};
  // Each case edits a default DiscShape and gives the full VIDEO_TS listing expected from it, with
  // every gap written as "<filler n>", n being its length in sectors.
  struct Case {
    const char* what;
    std::function<void(DiscShape&)> shape;
    Names videoTs;
  };
  const Case cases[] = {
      {"the worked example, the next title set 1000 sectors on",
       [](DiscShape& s) {
         s.titleSets = {WorkedExample(), TitleSetShape{}};
         // The manager's two files take 6 sectors, so title set 1 starts at 6 and title set 2 at
         // 1006. The worked example uses 905 of the 1000 sectors between them, which leaves the
         // filler of 95 after its backup.
         s.titleSets[1].startSector = 6 + 1000;
       },
       Then(Then(kManager, example), {"<filler 95>", "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"})},
      {"the worked example as the last title set", [](DiscShape& s) { s.titleSets = {WorkedExample()}; },
       Then(kManager, example)},
      {"title files 1 and 3 without 2: the filler goes after file 3",
       [](DiscShape& s) {
         s.titleSets[0].titleFiles = {{1, 10 * kSectorBytes}, {3, 20 * kSectorBytes}};
         // The 5-sector information file and 30 sectors of video end at sector 34. Seven sectors
         // of gap put the backup at 42, and its fifth sector is 46, the sum given here.
         s.titleSets[0].vtsLastSector = 5 + 30 + 7 + 4;
       },
       Then(kManager, {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_3.VOB", "<filler 7>", "VTS_01_0.BUP"})},
      {"a gap after the information file without a menu",
       [](DiscShape& s) {
         s.titleSets[0].vtsttVobsSector = 9;
         // Video starts at 9 and fills 100 sectors up to 108. The 5-sector backup then runs from
         // 109 to 113, so the only gap is the four sectors after the information file.
         s.titleSets[0].vtsLastSector = 9 + 100 + 4;
       },
       Then(kManager, {"VTS_01_0.IFO", "<filler 4>", "VTS_01_1.VOB", "VTS_01_0.BUP"})},
      {"all nine title files, back to back",
       [](DiscShape& s) {
         s.titleSets[0].titleFiles.clear();
         // Each file gets a different length, 1 to 9 sectors, so two files in the wrong order
         // would also start at the wrong sectors.
         for (int p = 1; p <= 9; ++p) s.titleSets[0].titleFiles.emplace_back(p, p * kSectorBytes);
       },
       Then(kManager, {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_01_4.VOB", "VTS_01_5.VOB",
                       "VTS_01_6.VOB", "VTS_01_7.VOB", "VTS_01_8.VOB", "VTS_01_9.VOB", "VTS_01_0.BUP"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscShape disc;
    c.shape(disc);
    const DiscFiles files = MakeDiscFiles(disc);
    NodeRef tree = testsupport::MakeDiscTree(files);
    auto dvd = NewDvd();
    // A failed build leaves the whole test here, not just this case, so the cases after it do not
    // run.
    ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
    EXPECT_EQ(VideoTsChildren(dvd.get()), c.videoTs);
    // The listing alone proves order and filler lengths; this also compares the start sectors with
    // those the information files name.
    EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), testsupport::NamedStartCount(testsupport::Names(files))));
  }
}

// The bytes of `name` in `files` and of its twin (.IFO / .BUP), patched alike.
void PatchBoth(DiscFiles& files, const std::string& ifoName, const std::function<void(std::string&)>& patch) {
  // Cuts the three letters of the extension and keeps the dot: "VTS_01_0.IFO" becomes "VTS_01_0.".
  // Both twins must be in `files`, since the lookup result is used without a check, and `patch`
  // runs once on each file's own bytes.
  const std::string stem = ifoName.substr(0, ifoName.size() - 3);
  for (const std::string& name : {stem + "IFO", stem + "BUP"}) patch(testsupport::FindDiscFile(files, name)->bytes);
}

// Title set n is the one at position n - 1 of the sorted distinct start sectors;
// the title set numbers stored in the title search table are not consulted.
TEST(TitleSetLayoutTest, TitleSetsAreNumberedByTheirStartSectors) {
  DiscShape disc;
  disc.titleSets.resize(3);
  disc.titleSets[1].titleFiles = {{1, 30 * kSectorBytes}};
  disc.titleSets[2].titleFiles = {{1, 60 * kSectorBytes}};
  // Title sets of 110 and 40 sectors after the manager, then a gap of 12 before title set 3.
  const std::uint32_t managerSectors = 2 * testsupport::WholeSectorsOf(MakeDiscFiles(disc).front().size());
  // Title set 1 takes 5 + 100 + 5 = 110 sectors and title set 2 takes 5 + 30 + 5 = 40. The 12
  // added here must come back as the only filler.
  disc.titleSets[2].startSector = managerSectors + 110 + 40 + 12;
  // The files are made a second time because the first call only served to measure the manager,
  // before title set 3 had its start sector.
  DiscFiles files = MakeDiscFiles(disc);
  PatchBoth(files, "VIDEO_TS.IFO", [](std::string& bytes) {
    // The title search table's entries in reverse order, each naming title set 9.
    const std::size_t table = 2048 * 1 + 8;
    // Three entries of 12 bytes are copied out first. Reversing them in place would read entry 0
    // for the last step after it had already been overwritten.
    std::string entries = bytes.substr(table, 36);
    for (int i = 0; i < 3; ++i) {
      std::string entry = entries.substr(12 * (2 - i), 12);
      // Byte 6 of an entry holds its title set number. The start sector in the entry's last four
      // bytes moves with it unchanged, so it is the only thing left to number the title sets by.
      entry[6] = 9;
      bytes.replace(table + 12 * i, 12, entry);
    }
  });
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  EXPECT_EQ(VideoTsChildren(dvd.get()),
            Then(kManager, {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB",
                            "VTS_02_0.BUP", "<filler 12>", "VTS_03_0.IFO", "VTS_03_1.VOB", "VTS_03_0.BUP"}));
  // Ten named starts: one, plus three for each of the three title sets.
  EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), 1 + 3 * 3));
}

// Eight search pointers to one chain of 3,000 commands: a valid file of a few
// sectors whose chain is read once, not once per pointer, so the read budget
// (a small multiple of the file's length) never refuses it.
TEST(TitleSetLayoutTest, AProgramChainSharedByManyPointersIsReadOnce) {
  DiscShape disc;
  testsupport::PgcSpec chain;
  // At 8 bytes a command, the 3,000 commands take 24,000 bytes, close to 12 sectors. Reading them
  // once per pointer would come to 192,000 bytes.
  chain.preCommands = chain.postCommands = chain.cellCommands = 1000;
  disc.titleSets[0].ifo.chains = {chain};
  // All eight pointers give index 0, the single chain set above.
  disc.titleSets[0].ifo.pgcPointers.assign(8, testsupport::PgcPointer{0, {}});
  const DiscFiles files = MakeDiscFiles(disc);
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get())) << std::hex << dvd->GetLastError();
  EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), 4));
}

// A title set that no title names is never laid out: its broken files do not fail the build.
TEST(TitleSetLayoutTest, TitleSetNoTitleNamesIsNotExamined) {
  const DiscShape shape;
  DiscFiles files = MakeDiscFiles(shape);
  files.push_back({"VTS_02_0.IFO", "not an information file", 0});
  files.push_back({"VTS_02_1.VOB", "", 100});
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  // The two extra files stay in the listing after title set 1's files, and no filler is added for
  // them.
  EXPECT_EQ(VideoTsChildren(dvd.get()), testsupport::Names(files));
}

// A fault can be made at two stages. `shape` changes the description before the files are
// generated, so what is generated follows from it; `damage` changes the finished files, which is
// how an information file and the files beside it come to disagree.
struct FaultCase {
  const char* what;
  std::function<void(DiscShape&)> shape;
  std::function<void(DiscFiles&)> damage;
  std::uint32_t code;
  LayoutCheck check;
  std::int32_t titleSet;
  // Empty when the fault belongs to no single file, as with missing title video.
  const char* file;
  // ExpectFault compares both figures in every case, so leaving them out asserts that the
  // diagnostic reports 0 for them.
  std::int64_t actual = 0;
  std::int64_t expected = 0;
};

void NoShape(DiscShape&) {}
void NoDamage(DiscFiles&) {}
// Builds a damage step for one file. The inner lambda keeps only the pointer, which is enough for
// the string literals passed here. A failed ASSERT_TRUE leaves that lambda alone, and ExpectFault
// carries on.
const auto kRemove = [](const char* name) {
  return [name](DiscFiles& f) { ASSERT_TRUE(testsupport::RemoveDiscFile(f, name)) << name; };
};
// Offset in a title set's information file of the menu video's start sector; zero there means that
// no menu is named.
const std::size_t kVtsmVobsSector = 0xC0;

void ExpectFault(const FaultCase& c) {
  SCOPED_TRACE(c.what);
  DiscShape disc;
  // Must come before `shape`, because cases index titleSets[1]. The diagnostic's title set count
  // of 2 also rests on it.
  disc.titleSets.resize(2);
  c.shape(disc);
  DiscFiles files = MakeDiscFiles(disc);
  c.damage(files);
  NodeRef tree = testsupport::MakeDiscTree(files);
  // The files of the title sets after the failing one are never opened.
  std::vector<testsupport::MemoryStream*> later;
  // Names without a node are skipped. When title set 2 is the failing one, nothing comes after it
  // and the list stays empty, so the open counts only test cases that fail in title set 1.
  for (int n = c.titleSet + 1; n <= 9; ++n) {
    for (const char* part : {"0.IFO", "0.BUP"}) {
      NodeRef node = testsupport::Find(tree.get(), "/VIDEO_TS/VTS_0" + std::to_string(n) + "_" + part);
      if (node) later.push_back(static_cast<testsupport::MemoryStream*>(node->GetStream()));
    }
  }
  auto dvd = NewDvd();
  EXPECT_FALSE(dvd->BuildFromTree(tree.get()));
  EXPECT_EQ(dvd->GetLastError(), c.code);
  const quarn::burner::LayoutDiagnostic diagnostic = DiagnosticOf(dvd.get());
  EXPECT_EQ(diagnostic.code, c.code);
  EXPECT_EQ(diagnostic.check, c.check);
  EXPECT_EQ(diagnostic.titleSet, c.titleSet);
  EXPECT_EQ(diagnostic.titleSetCount, 2);
  EXPECT_STREQ(diagnostic.file, c.file);
  EXPECT_EQ(diagnostic.actual, c.actual);
  EXPECT_EQ(diagnostic.expected, c.expected);
  for (testsupport::MemoryStream* stream : later) EXPECT_EQ(stream->openCount(), 0);
  // The copy stays, in disc order and without the fillers recorded before the failure.
  EXPECT_EQ(VideoTsChildren(dvd.get()), testsupport::Names(files));
}

// A read that fails is not a file that ends early: the diagnostic says which.
TEST(TitleSetLayoutTest, AFailedReadIsToldApartFromAShortFile) {
  DiscShape disc;
  disc.titleSets.resize(2);
  const DiscFiles files = MakeDiscFiles(disc);
  NodeRef tree = testsupport::MakeDiscTree(files);
  NodeRef ifo = testsupport::Find(tree.get(), "/VIDEO_TS/VTS_02_0.IFO");
  ASSERT_TRUE(ifo);
  // Set on the stream inside the tree, so the file keeps its full, valid content and only reading
  // it fails.
  static_cast<testsupport::MemoryStream*>(ifo->GetStream())->FailReads(true);
  auto dvd = NewDvd();
  EXPECT_FALSE(dvd->BuildFromTree(tree.get()));
  // The same code as for an information file cut short. Only the check tells the two apart:
  // InformationUnreadable here, InformationTooShort there.
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::TitleSetSizeError);
  const quarn::burner::LayoutDiagnostic diagnostic = DiagnosticOf(dvd.get());
  EXPECT_EQ(diagnostic.check, LayoutCheck::InformationUnreadable);
  EXPECT_EQ(diagnostic.titleSet, 2);
  EXPECT_STREQ(diagnostic.file, "VTS_02_0.IFO");
  EXPECT_EQ(diagnostic.actual, 0);  // a stream has no system code to give
}

TEST(TitleSetLayoutTest, EachFaultGivesItsCodeAndNamesItsCheck) {
  using namespace quarn::burner;
  const FaultCase cases[] = {
      {"VTS_01_0.IFO missing", NoShape, kRemove("VTS_01_0.IFO"), TitleSetNotFound, LayoutCheck::FileMissing, 1,
       "VTS_01_0.IFO"},
      {"VTS_02_0.BUP missing", NoShape, kRemove("VTS_02_0.BUP"), TitleSetNotFound, LayoutCheck::FileMissing, 2,
       "VTS_02_0.BUP"},
      {"VTS_01_0.IFO shorter than its tables", NoShape,
       [](DiscFiles& f) { testsupport::FindDiscFile(f, "VTS_01_0.IFO")->bytes.resize(4096); }, TitleSetSizeError,
       LayoutCheck::InformationTooShort, 1, "VTS_01_0.IFO"},
      {"VTS_02_0.IFO with another identifier", [](DiscShape& s) { s.titleSets[1].ifo.identifier = "DVDVIDEO-VMG"; },
       NoDamage, InvalidStructure, LayoutCheck::InformationBadValue, 2, "VTS_02_0.IFO"},
      {"VTS_01_0.BUP a sector shorter", NoShape,
       [](DiscFiles& f) { testsupport::FindDiscFile(f, "VTS_01_0.BUP")->bytes.resize(4 * kSectorBytes); },
       TitleSetSizeError, LayoutCheck::BackupLengthDiffers, 1, "VTS_01_0.BUP", 4, 5},
      {"VTS_01_0.VOB present but no menu named", [](DiscShape& s) { s.titleSets[0].menuBytes = 8 * kSectorBytes; },
       [](DiscFiles& f) {
         // Setting menuBytes makes the generated information file name the menu, so the sector is
         // cleared afterwards in both copies while the menu file stays.
         PatchBoth(f, "VTS_01_0.IFO", [](std::string& b) { testsupport::PutBE32(b, kVtsmVobsSector, 0); });
       },
       TitleSetMenuMismatch, LayoutCheck::MenuNotNamed, 1, "VTS_01_0.VOB"},
      {"a menu named but VTS_02_0.VOB missing", [](DiscShape& s) { s.titleSets[1].menuBytes = 8 * kSectorBytes; },
       kRemove("VTS_02_0.VOB"), TitleSetMenuMismatch, LayoutCheck::MenuNamedButMissing, 2, "VTS_02_0.VOB"},
      {"no title file at all", [](DiscShape& s) { s.titleSets[0].titleFiles.clear(); }, NoDamage, TitleSetVideoError,
       LayoutCheck::NoTitleVideo, 1, ""},
      {"title files without a whole sector",
       [](DiscShape& s) {
         // Together the two files hold 2147 bytes, more than one sector, yet neither holds a whole
         // one. The case therefore also fails if lengths are summed before they are turned into
         // sectors.
         s.titleSets[0].titleFiles = {{1, 2047}, {5, 100}};
       },
       NoDamage, TitleSetVideoError, LayoutCheck::NoTitleVideo, 1, ""},
      {"a title set smaller than its files",
       [](DiscShape& s) {
         s.titleSets[1].menuBytes = 8 * kSectorBytes;
         // The files need 5 + 8 + 100 + 5 = 118 sectors, whose last sector would be 117. Naming
         // 116 gives a title set of 117 sectors, one too few, and these are the two figures
         // expected.
         s.titleSets[1].vtsLastSector = 5 + 8 + 100 + 5 - 2;
       },
       NoDamage, TitleSetVideoError, LayoutCheck::TitleSetTooSmall, 2, "VTS_02_0.IFO", 117, 118},
  };
  for (const FaultCase& c : cases) ExpectFault(c);
}

// Each case holds two faults and expects the earlier check to be reported. Together they fix the
// order within a title set: information file present, then backup present, information file
// content, backup length, menu, title video, and size last.
TEST(TitleSetLayoutTest, TheFirstFailingCheckDecides) {
  using namespace quarn::burner;
  const FaultCase cases[] = {
      {"IFO and BUP missing", NoShape,
       [](DiscFiles& f) {
         testsupport::RemoveDiscFile(f, "VTS_01_0.IFO");
         testsupport::RemoveDiscFile(f, "VTS_01_0.BUP");
       },
       TitleSetNotFound, LayoutCheck::FileMissing, 1, "VTS_01_0.IFO"},
      {"a bad IFO beside a shorter BUP", [](DiscShape& s) { s.titleSets[0].ifo.identifier = "DVDVIDEO-XXX"; },
       [](DiscFiles& f) { testsupport::FindDiscFile(f, "VTS_01_0.BUP")->bytes.resize(kSectorBytes); }, InvalidStructure,
       LayoutCheck::InformationBadValue, 1, "VTS_01_0.IFO"},
      {"a shorter BUP beside a missing menu file", [](DiscShape& s) { s.titleSets[0].menuBytes = kSectorBytes; },
       [](DiscFiles& f) {
         testsupport::FindDiscFile(f, "VTS_01_0.BUP")->bytes.resize(kSectorBytes);
         testsupport::RemoveDiscFile(f, "VTS_01_0.VOB");
       },
       TitleSetSizeError, LayoutCheck::BackupLengthDiffers, 1, "VTS_01_0.BUP", 1, 5},
      {"a missing menu file beside missing title files",
       [](DiscShape& s) {
         s.titleSets[0].menuBytes = kSectorBytes;
         s.titleSets[0].titleFiles.clear();
         // Gives 21 sectors, enough for the 5 + 1 + 5 still described, so the size is not a
         // further fault.
         s.titleSets[0].vtsLastSector = 20;
       },
       kRemove("VTS_01_0.VOB"), TitleSetMenuMismatch, LayoutCheck::MenuNamedButMissing, 1, "VTS_01_0.VOB"},
      {"no title video in a title set too small",
       [](DiscShape& s) {
         s.titleSets[0].titleFiles = {{1, 100}};
         // Nine sectors cannot hold even the information file and its backup, which need ten, so
         // the size check would fail too if it were reached.
         s.titleSets[0].vtsLastSector = 8;
       },
       NoDamage, TitleSetVideoError, LayoutCheck::NoTitleVideo, 1, ""},
      {"the first of two failing title sets", NoShape,
       [](DiscFiles& f) {
         // Missing title video is checked later than a missing backup, yet title set 1 is
         // reported. All checks of one title set therefore run before the next title set is looked
         // at.
         testsupport::RemoveDiscFile(f, "VTS_01_1.VOB");
         testsupport::RemoveDiscFile(f, "VTS_02_0.BUP");
       },
       TitleSetVideoError, LayoutCheck::NoTitleVideo, 1, ""},
  };
  for (const FaultCase& c : cases) ExpectFault(c);
}

}  // namespace
