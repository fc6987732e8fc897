// The video manager layout: its fillers, its checks in their order and the
// codes and diagnostics they report.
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
using Names = std::vector<std::string>;

// The title set that follows the video manager in these cases: a 5-sector
// information file and 100 title sectors without a spare sector.
const Names kTitleSet = {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"};

Names Then(Names head, const Names& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(VideoManagerLayoutTest, FillersPutEveryFileWhereTheManagerSays) {
  struct Case {
    const char* what;
    std::function<void(DiscShape&)> shape;
    Names videoTs;  // the result's VIDEO_TS, fillers included
  };
  const Case cases[] = {
      {"I = 16 without a menu, the first title set right after the manager",
       [](DiscShape& s) {
         s.manager.ifoSectors = 16;
         s.manager.vmgiLastSector = 15;
         s.manager.vmgLastSector = 31;
         s.titleSets[0].startSector = 32;
       },
       Then({"VIDEO_TS.IFO", "VIDEO_TS.BUP"}, kTitleSet)},
      {"I = 16 without a menu, the first title set at 40",
       [](DiscShape& s) {
         s.manager.ifoSectors = 16;
         s.manager.vmgiLastSector = 15;
         s.manager.vmgLastSector = 31;
         s.titleSets[0].startSector = 40;
       },
       Then({"VIDEO_TS.IFO", "VIDEO_TS.BUP", "<filler 8>"}, kTitleSet)},
      {"I = 16 with a menu of 100 sectors: d = 16, e = 108",
       [](DiscShape& s) {
         s.manager.ifoSectors = 16;
         s.manager.menuBytes = 100 * kSectorBytes;
         s.manager.vmgmVobsSector = 16;
         s.manager.vmgLastSector = 139;
         s.titleSets[0].startSector = 140;
       },
       Then({"VIDEO_TS.IFO", "VIDEO_TS.VOB", "<filler 8>", "VIDEO_TS.BUP"}, kTitleSet)},
      // A video manager of 32 sectors without a menu, as dvdauthor writes one: the
      // gap follows the information file, and the backup copy ends at
      // vmg_last_sector (sectors 29 to 31), not right after the information file.
      {"I = 3 without a menu in a 32-sector video manager",
       [](DiscShape& s) {
         s.manager.ifoSectors = 3;
         s.manager.vmgiLastSector = 2;
         s.manager.vmgLastSector = 31;
       },
       Then({"VIDEO_TS.IFO", "<filler 26>", "VIDEO_TS.BUP"}, kTitleSet)},
      {"the same with a gap before the first title set",
       [](DiscShape& s) {
         s.manager.vmgLastSector = 31;
         s.titleSets[0].startSector = 50;
       },
       Then({"VIDEO_TS.IFO", "<filler 26>", "VIDEO_TS.BUP", "<filler 18>"}, kTitleSet)},
      {"a menu file named further on: gaps after the IFO, the menu and the BUP",
       [](DiscShape& s) {
         s.manager.menuBytes = 10 * kSectorBytes;
         s.manager.vmgmVobsSector = 7;
         s.manager.vmgLastSector = 29;
         s.titleSets[0].startSector = 33;
       },
       Then({"VIDEO_TS.IFO", "<filler 4>", "VIDEO_TS.VOB", "<filler 10>", "VIDEO_TS.BUP", "<filler 3>"}, kTitleSet)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscShape disc;
    c.shape(disc);
    const DiscFiles files = MakeDiscFiles(disc);
    NodeRef tree = testsupport::MakeDiscTree(files);
    auto dvd = NewDvd();
    ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
    EXPECT_EQ(VideoTsChildren(dvd.get()), c.videoTs);
    EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), testsupport::NamedStartCount(testsupport::Names(files))));
  }
}

// One fault at a time, each on the smallest disc that shows it.
struct FaultCase {
  const char* what;
  std::function<void(DiscShape&)> shape;   // the disc's numbers
  std::function<void(DiscFiles&)> damage;  // then its files
  std::uint32_t code;
  LayoutCheck check;
  const char* file;
  std::int64_t actual = 0;
  std::int64_t expected = 0;
};

void NoShape(DiscShape&) {}
void NoDamage(DiscFiles&) {}

// VIDEO_TS.IFO and VIDEO_TS.BUP with `field` (a 32-bit field of VMGI_MAT) set to `value`.
std::function<void(DiscFiles&)> SetManagerField(std::size_t field, std::uint32_t value) {
  return [=](DiscFiles& files) {
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"})
      testsupport::PutBE32(FindDiscFile(files, name)->bytes, field, value);
  };
}

void ExpectFault(const FaultCase& c) {
  SCOPED_TRACE(c.what);
  DiscShape disc;
  c.shape(disc);
  DiscFiles files = MakeDiscFiles(disc);
  c.damage(files);
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  EXPECT_FALSE(dvd->BuildFromTree(tree.get()));
  EXPECT_EQ(dvd->GetLastError(), c.code);
  const quarn::burner::LayoutDiagnostic diagnostic = DiagnosticOf(dvd.get());
  EXPECT_EQ(diagnostic.code, c.code);
  EXPECT_EQ(diagnostic.check, c.check);
  EXPECT_STREQ(diagnostic.file, c.file);
  EXPECT_EQ(diagnostic.titleSet, 0);
  EXPECT_EQ(diagnostic.actual, c.actual);
  EXPECT_EQ(diagnostic.expected, c.expected);
  // A failed layout keeps the copy in disc order, without a filler.
  Names expectedChildren = testsupport::Names(files);
  EXPECT_EQ(VideoTsChildren(dvd.get()), expectedChildren);
}

const std::uint32_t kVmgmVobsSector = 0xC0;

TEST(VideoManagerLayoutTest, EachFaultGivesItsCodeAndNamesItsCheck) {
  using namespace quarn::burner;  // the error codes
  const FaultCase cases[] = {
      {"VIDEO_TS empty", NoShape, [](DiscFiles& f) { f.clear(); }, InvalidStructure, LayoutCheck::FileMissing,
       "VIDEO_TS.IFO"},
      {"VIDEO_TS.BUP missing", NoShape, [](DiscFiles& f) { RemoveDiscFile(f, "VIDEO_TS.BUP"); }, InvalidStructure,
       LayoutCheck::FileMissing, "VIDEO_TS.BUP"},
      {"a title entry with no angle", [](DiscShape& s) { s.manager.ifo.titles[0].angleCount = 0; }, NoDamage,
       TitleSearchTableError, LayoutCheck::TitleSearchTable, "VIDEO_TS.IFO"},
      // TT_SRPT named in sector 9 of a 3-sector file: the table cannot be read.
      {"the title search table beyond the end of the file",
       [](DiscShape& s) {
         s.manager.vmgiLastSector = 10;
         s.manager.vmgLastSector = 40;
         s.manager.ifo.ttSrptSector = 9;
       },
       NoDamage, TitleSearchTableError, LayoutCheck::TitleSearchTable, "VIDEO_TS.IFO"},
      {"VIDEO_TS.IFO shorter than its management table", NoShape,
       [](DiscFiles& f) { FindDiscFile(f, "VIDEO_TS.IFO")->bytes.resize(300); }, VideoManagerSizeError,
       LayoutCheck::InformationTooShort, "VIDEO_TS.IFO"},
      {"VIDEO_TS.IFO with another identifier", [](DiscShape& s) { s.manager.ifo.identifier = "DVDVIDEO-VTS"; },
       NoDamage, InvalidStructure, LayoutCheck::InformationBadValue, "VIDEO_TS.IFO"},
      {"VIDEO_TS.BUP one sector longer", NoShape,
       [](DiscFiles& f) { FindDiscFile(f, "VIDEO_TS.BUP")->bytes.append(kSectorBytes, '\0'); }, VideoManagerSizeError,
       LayoutCheck::BackupLengthDiffers, "VIDEO_TS.BUP", 4, 3},
      {"title_set_count 3 with two distinct start sectors",
       [](DiscShape& s) {
         s.titleSets.resize(2);
         s.titleSets[0].titles = 2;
         s.manager.titleSetCount = 3;
       },
       NoDamage, InvalidStructure, LayoutCheck::TitleSetCountDiffers, "VIDEO_TS.IFO", 2, 3},
      {"a menu named but VIDEO_TS.VOB missing", [](DiscShape& s) { s.manager.menuBytes = 4 * kSectorBytes; },
       [](DiscFiles& f) { RemoveDiscFile(f, "VIDEO_TS.VOB"); }, VideoManagerMenuMismatch,
       LayoutCheck::MenuNamedButMissing, "VIDEO_TS.VOB"},
      // vmgi_last_sector 2 lets the information file pass its own check with vmg_last_sector 20.
      {"without a menu, a manager smaller than twice the IFO",
       [](DiscShape& s) {
         s.manager.ifoSectors = 16;
         s.manager.vmgiLastSector = 2;
         s.manager.vmgLastSector = 20;
       },
       NoDamage, VideoManagerSizeError, LayoutCheck::ManagerTooSmall, "VIDEO_TS.IFO", 21, 32},
      {"VIDEO_TS.VOB present but no menu named", [](DiscShape& s) { s.manager.menuBytes = 4 * kSectorBytes; },
       SetManagerField(kVmgmVobsSector, 0), VideoManagerMenuMismatch, LayoutCheck::MenuNotNamed, "VIDEO_TS.VOB"},
      {"with a menu, a manager smaller than twice the IFO plus the menu",
       [](DiscShape& s) {
         s.manager.menuBytes = 10 * kSectorBytes;
         s.manager.vmgLastSector = 14;
       },
       NoDamage, VideoManagerMenuMismatch, LayoutCheck::ManagerTooSmall, "VIDEO_TS.IFO", 15, 16},
      {"a menu file of 1000 bytes",
       [](DiscShape& s) {
         s.manager.menuBytes = 1000;
         s.manager.vmgLastSector = 7;
       },
       NoDamage, VideoManagerMenuEmpty, LayoutCheck::MenuEmpty, "VIDEO_TS.VOB", 1000, 0},
  };
  for (const FaultCase& c : cases) ExpectFault(c);
}

// Several faults at once: the first check in the layout's order decides.
TEST(VideoManagerLayoutTest, TheFirstFailingCheckDecides) {
  using namespace quarn::burner;
  const auto longerBackup = [](DiscFiles& f) { FindDiscFile(f, "VIDEO_TS.BUP")->bytes.append(kSectorBytes, '\0'); };
  const FaultCase cases[] = {
      {"IFO and BUP missing", NoShape,
       [](DiscFiles& f) {
         RemoveDiscFile(f, "VIDEO_TS.IFO");
         RemoveDiscFile(f, "VIDEO_TS.BUP");
       },
       InvalidStructure, LayoutCheck::FileMissing, "VIDEO_TS.IFO"},
      {"a bad title search table beside a longer BUP", [](DiscShape& s) { s.manager.ifo.titles[0].angleCount = 0; },
       longerBackup, TitleSearchTableError, LayoutCheck::TitleSearchTable, "VIDEO_TS.IFO"},
      {"a bad identifier beside a longer BUP", [](DiscShape& s) { s.manager.ifo.identifier = "DVDVIDEO-XXX"; },
       longerBackup, InvalidStructure, LayoutCheck::InformationBadValue, "VIDEO_TS.IFO"},
      {"a longer BUP beside a wrong title set count", [](DiscShape& s) { s.manager.titleSetCount = 2; }, longerBackup,
       VideoManagerSizeError, LayoutCheck::BackupLengthDiffers, "VIDEO_TS.BUP", 4, 3},
      {"a wrong title set count beside a missing menu file",
       [](DiscShape& s) {
         s.manager.titleSetCount = 2;
         s.manager.menuBytes = kSectorBytes;
       },
       [](DiscFiles& f) { RemoveDiscFile(f, "VIDEO_TS.VOB"); }, InvalidStructure, LayoutCheck::TitleSetCountDiffers,
       "VIDEO_TS.IFO", 1, 2},
      {"a missing menu file in a manager too small",
       [](DiscShape& s) {
         s.manager.ifoSectors = 16;
         s.manager.vmgiLastSector = 2;
         s.manager.vmgLastSector = 20;
         s.manager.vmgmVobsSector = 5;
       },
       NoDamage, VideoManagerMenuMismatch, LayoutCheck::MenuNamedButMissing, "VIDEO_TS.VOB"},
      {"an unnamed empty menu file in a manager too small",
       [](DiscShape& s) {
         s.manager.menuBytes = 1000;
         s.manager.vmgLastSector = 4;
       },
       SetManagerField(kVmgmVobsSector, 0), VideoManagerMenuMismatch, LayoutCheck::MenuNotNamed, "VIDEO_TS.VOB"},
      // The size check of the menu case comes before the menu's own emptiness.
      {"an empty menu file in a manager too small",
       [](DiscShape& s) {
         s.manager.menuBytes = 1000;
         s.manager.vmgLastSector = 4;
       },
       NoDamage, VideoManagerMenuMismatch, LayoutCheck::ManagerTooSmall, "VIDEO_TS.IFO", 5, 6},
      {"a manager fault beside a title set without its backup copy", [](DiscShape& s) { s.manager.titleSetCount = 2; },
       [](DiscFiles& f) { RemoveDiscFile(f, "VTS_01_0.BUP"); }, InvalidStructure, LayoutCheck::TitleSetCountDiffers,
       "VIDEO_TS.IFO", 1, 2},
  };
  for (const FaultCase& c : cases) ExpectFault(c);
}

// Once VIDEO_TS.IFO is known missing, the backup copy is not even looked at.
TEST(VideoManagerLayoutTest, MissingInformationFileLeavesTheBackupUnopened) {
  const DiscShape shape;
  DiscFiles files = MakeDiscFiles(shape);
  RemoveDiscFile(files, "VIDEO_TS.IFO");
  NodeRef tree = testsupport::MakeDiscTree(files);
  NodeRef backup = testsupport::Find(tree.get(), "/VIDEO_TS/VIDEO_TS.BUP");
  ASSERT_TRUE(backup);
  auto* stream = static_cast<testsupport::MemoryStream*>(backup->GetStream());
  auto dvd = NewDvd();
  EXPECT_FALSE(dvd->BuildFromTree(tree.get()));
  EXPECT_EQ(dvd->GetLastError(), quarn::burner::InvalidStructure);
  EXPECT_EQ(stream->openCount(), 0);
}

TEST(VideoManagerLayoutTest, TitlesSharingAStartMakeOneTitleSet) {
  DiscShape disc;
  disc.titleSets.resize(2);
  disc.titleSets[0].titles = 3;
  disc.titleSets[1].titles = 2;
  const DiscFiles files = MakeDiscFiles(disc);
  NodeRef tree = testsupport::MakeDiscTree(files);
  auto dvd = NewDvd();
  ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
  EXPECT_EQ(VideoTsChildren(dvd.get()), testsupport::Names(files));
  EXPECT_TRUE(FilesStartWhereNamed(dvd.get(), 1 + 2 * 3));  // VIDEO_TS.BUP, then IFO, title file, BUP twice
}

}  // namespace
