// The title set layout.
//
// A title set lies on the disc as its information file VTS_nn_0.IFO from the
// title set's sector 0, its menu video objects VTS_nn_0.VOB (optional), its
// title video objects VTS_nn_1.VOB to VTS_nn_9.VOB back to back, and its backup
// copy VTS_nn_0.BUP in the title set's last sectors. Sector numbers count from
// the title set's first sector; arithmetic is 32-bit signed and wrapping.
#include <cstdint>
#include <memory>
#include <string>

#include "fileaccess/DVDFile.h"
#include "ifo/BigEndian.h"
#include "ifo/VTSIfoFileImpl.h"
#include "layout/BackupCopyFile.h"
#include "layout/InvalidDVDStructureException.h"
#include "layout/LayoutArithmetic.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/Sector.h"

using quarn::burner::LayoutCheck;
using namespace quarn::burner;  // the VideoDVDError codes

namespace {

// Appends `value` in decimal with at least `least` digits (zeros in front).
void AppendDecimal(std::u16string& text, std::uint32_t value, std::size_t least) {
  char16_t reversed[10];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < least) reversed[count++] = u'0';
  while (count > 0) text += reversed[--count];
}

// "/VTS_02_1.VOB" for title set 2, part 1 and "VOB": the path of a title set's
// file in VIDEO_TS, the number with at least two digits and the part with at
// least one, as "%02i" and "%01i" write them. Made digit by digit, since a
// layout asks for a dozen of these per title set and a formatter costs many
// times more.
std::u16string TitleSetPath(std::int32_t number, std::int32_t part, const char16_t* extension) {
  std::u16string path = u"/VTS_";
  path.reserve(13);
  AppendDecimal(path, static_cast<std::uint32_t>(number), 2);
  path += u'_';
  AppendDecimal(path, static_cast<std::uint32_t>(part), 1);
  path += u'.';
  path += extension;
  return path;
}

// "/VTS_02_0.IFO" as the file's own name, "VTS_02_0.IFO", for the diagnostic.
std::string FileName(const std::u16string& path) {
  std::string name;
  for (std::size_t i = 1; i < path.size(); ++i) name += static_cast<char>(path[i]);
  return name;
}

}  // namespace

void VideoDVD::LayoutTitleSets(IDataFile* folder, const std::vector<std::int32_t>& titleSetStarts) {
  const std::size_t count = titleSetStarts.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t distance = i + 1 < count ? Sub32(titleSetStarts[i + 1], titleSetStarts[i]) : -1;
    LayoutTitleSet(folder, static_cast<std::int32_t>(i + 1), distance);
  }
}

void VideoDVD::LayoutTitleSet(IDataFile* folder, std::int32_t number, std::int32_t distance) {
  const std::u16string ifoPath = TitleSetPath(number, 0, u"IFO");
  const std::u16string bupPath = TitleSetPath(number, 0, u"BUP");
  const std::u16string menuPath = TitleSetPath(number, 0, u"VOB");

  VTSIfoFileImpl information;
  BackupCopyFile backup;
  information.Open(folder, ifoPath.c_str());
  backup.Open(folder, bupPath.c_str());
  if (!information.IsOpen()) Fail(TitleSetNotFound, LayoutCheck::FileMissing, FileName(ifoPath), number);
  if (!backup.IsOpen()) Fail(TitleSetNotFound, LayoutCheck::FileMissing, FileName(bupPath), number);

  if (!information.IsValid()) {
    if (information.HasSizeError()) FailOnSize(information, TitleSetSizeError, FileName(ifoPath), number);
    Fail(InvalidStructure, LayoutCheck::InformationBadValue, FileName(ifoPath), number);
  }
  const std::int32_t I = SectorsOf(information, TitleSetSizeError, FileName(ifoPath), number);
  const std::int32_t B = SectorsOf(backup, TitleSetSizeError, FileName(bupPath), number);
  if (B != I) Fail(TitleSetSizeError, LayoutCheck::BackupLengthDiffers, FileName(bupPath), number, B, I);
  CheckBackupCopy(information, backup, number, FileName(ifoPath), FileName(bupPath));

  const VTSI_MAT& mat = *information.GetInfo()->vtsi_mat;
  DVDFileImpl menu;
  const bool hasMenu = menu.Open(folder, menuPath.c_str());
  const std::int32_t m = hasMenu ? SectorsOf(menu, TitleSetSizeError, FileName(menuPath), number) : 0;
  const std::int32_t menuSector = Signed32(mat.vtsm_vobs_sector);
  const std::int32_t titleSector = Signed32(mat.vtstt_vobs_sector);
  if (menuSector == 0 && hasMenu) Fail(TitleSetMenuMismatch, LayoutCheck::MenuNotNamed, FileName(menuPath), number);
  if (menuSector != 0 && !hasMenu) {
    std::unique_ptr<PGCI_UT> chains;
    std::unique_ptr<C_ADT> cells;
    std::unique_ptr<VOBU_ADMAP> vobus;
    const bool read = (layoutOptions_ & kLayoutAcceptMenuWithoutVideo) != 0 &&
                      information.ReadMenuProgramChains(&chains) && information.ReadMenuAddresses(&cells, &vobus);
    if (!AcceptMenuWithoutVideo(number, FileName(ifoPath), FileName(menuPath), FromBigEndian32(mat.vtsm_vobs_sector),
                                read, chains.get(), cells.get()))
      Fail(TitleSetMenuMismatch, LayoutCheck::MenuNamedButMissing, FileName(menuPath), number);
    // Laid out as a title set without a menu: the title video objects follow
    // the information file at vtstt_vobs_sector, the backup copy ends at
    // vts_last_sector. The menu's video objects hold no sector, so a VOBU
    // address in its map points at nothing.
    CheckVideoAddresses(nullptr, vobus.get(), number, FileName(ifoPath), 0, FileName(menuPath));
  }

  // Title files lie back to back; a missing one does not end the run, and the
  // filler goes after the last one present.
  std::int64_t titleSectors = 0;  // in 64 bits, so that many large files cannot wrap the sum
  IDataFile* firstTitle = nullptr;
  IDataFile* lastTitle = nullptr;
  // The title files present, in order, kept open for the navigation packs.
  std::vector<std::unique_ptr<DVDFileImpl>> titleFiles;
  std::vector<std::string> titleNames;  // their names
  std::u16string lastTitlePath;
  std::string unreadable;  // the first title file that is there but cannot be read
  bool unreadableFolder = false;
  for (std::int32_t p = 1; p <= 9; ++p) {
    auto title = std::make_unique<DVDFileImpl>();
    const std::u16string titlePath = TitleSetPath(number, p, u"VOB");
    if (title->Open(folder, titlePath.c_str())) {
      titleSectors += SectorsOf(*title, TitleSetSizeError, FileName(titlePath), number);
      if (firstTitle == nullptr) firstTitle = title->GetDataFile();
      lastTitle = title->GetDataFile();
      lastTitlePath = titlePath;
      titleFiles.push_back(std::move(title));
      titleNames.push_back(FileName(titlePath));
    } else if (unreadable.empty()) {
      // Absent files end nothing; one that is there but unreadable is worth naming.
      const quarn::Ref<IDataFile> node = quarn::Ref<IDataFile>::Adopt(FindDataFile(folder, titlePath.c_str()));
      if (node) {
        unreadable = FileName(titlePath);
        unreadableFolder = node->IsFolder();
      }
    }
  }
  if (titleSectors == 0 && !unreadable.empty())
    Fail(TitleSetVideoError, LayoutCheck::TitleFileUnreadable, unreadable, number, unreadableFolder ? 1 : 0);
  if (!unreadable.empty())
    NoteFinding(quarn::burner::FindingKind::TitleFileUnreadable, number, 0, unreadable, "", unreadableFolder ? 1 : 0,
                0);
  if (titleSectors > 0x7FFFFFFF)
    Fail(TitleSetSizeError, LayoutCheck::FileTooLarge, FileName(lastTitlePath), number,
         titleSectors * quarn::burner::kSectorSize, kLargestFile - 1);
  const auto T = static_cast<std::int32_t>(titleSectors);
  if (T == 0) Fail(TitleSetVideoError, LayoutCheck::NoTitleVideo, "", number);

  const std::int32_t L = Signed32(mat.vts_last_sector);
  const std::int32_t titleSetSectors = Add32(L, 1);
  const std::int32_t needed = Add32(Add32(T, Mul32(2, I)), m);
  if (titleSetSectors < needed)
    Fail(TitleSetVideoError, LayoutCheck::TitleSetTooSmall, FileName(ifoPath), number, titleSetSectors, needed);

  // a: the sector at which the file after the information file begins.
  const std::int32_t a = hasMenu ? menuSector : titleSector;
  SetFiller(information.GetDataFile(), Sub32(a, I));

  std::int32_t g = 0;  // the room of the menu file
  if (hasMenu) {
    g = Sub32(titleSector, menuSector);
    SetFiller(menu.GetDataFile(), Sub32(g, m));
  }

  // The room of the title files up to the backup copy.
  const std::int32_t area = Sub32(Sub32(Sub32(titleSetSectors, g), a), I);
  SetFiller(lastTitle, Sub32(area, T));

  const std::int32_t D = distance > 0 ? distance : titleSetSectors;
  SetFiller(backup.GetDataFile(), Sub32(Sub32(Sub32(Sub32(D, area), g), a), B));

  // The title search table names where the title set starts; its information
  // file names the rest. The first title file present carries the title video
  // objects' start, and the backup copy ends where the title set ends.
  const std::string ifoName = FileName(ifoPath);
  // The parse keeps as many cells as the table counts video objects; every
  // cell is read aside for the check, the parsed ones serving if that fails.
  std::unique_ptr<C_ADT> titleCells;
  const VTSI& info = *information.GetInfo();
  CheckVideoAddresses(information.ReadTitleCells(&titleCells) ? titleCells.get() : info.vts_c_adt.get(),
                      info.vts_vobu_admap.get(), number, ifoName, T, "");
  std::vector<DVDFileImpl*> titleVideo;
  for (const std::unique_ptr<DVDFileImpl>& file : titleFiles) titleVideo.push_back(file.get());
  CheckNavigationPacks(info.vts_vobu_admap.get(), titleVideo, titleNames, number, ifoName, "", {info.vts_pgcit.get()});
  std::unique_ptr<C_ADT> menuCells;
  std::unique_ptr<VOBU_ADMAP> menuVobus;
  std::vector<MenuButton> menuButtons;
  const bool menuRead = hasMenu && information.ReadMenuAddresses(&menuCells, &menuVobus);
  std::unique_ptr<PGCI_UT> menuChains;
  if (!information.ReadMenuProgramChains(&menuChains)) menuChains.reset();
  if (hasMenu && m > 0) {
    CheckVideoAddresses(menuCells.get(), menuVobus.get(), number, ifoName, m, FileName(menuPath));
    // The menu's cells play from its own video objects.
    CheckNavigationPacks(menuVobus.get(), {&menu}, {FileName(menuPath)}, number, ifoName, FileName(menuPath),
                         MenuChainTables(menuChains.get()), &menuButtons);
  }
  if (hasMenu && m == 0)
    NoteFinding(quarn::burner::FindingKind::MenuEmpty, number, 0, FileName(menuPath), ifoName, menu.GetSize(), 0);
  NoteNamedStart(information.GetDataFile(), number, 0, false, "VIDEO_TS.IFO");
  if (hasMenu) NoteNamedStart(menu.GetDataFile(), number, FromBigEndian32(mat.vtsm_vobs_sector), false, ifoName);
  NoteNamedStart(firstTitle, number, FromBigEndian32(mat.vtstt_vobs_sector), false, ifoName);
  NoteNamedStart(backup.GetDataFile(), number, std::int64_t{FromBigEndian32(mat.vts_last_sector)} + 1, true, ifoName);

  // What the later questions need of this title set, kept as read.
  const auto at = static_cast<std::size_t>(number - 1);
  if (model_.titleSets.size() <= at) model_.titleSets.resize(at + 1);
  TitleSetModel& kept = model_.titleSets[at];
  kept.menuVobus = menuRead ? std::move(menuVobus) : nullptr;
  kept.menuChains = std::move(menuChains);
  kept.menuBytes = hasMenu ? menu.GetSize() : -1;
  kept.menuButtons = std::move(menuButtons);
  kept.information = information.TakeInfo();
  CheckMenuChains(kept.menuChains.get(), number, ifoName, FileName(menuPath));
  CheckProgramChains(kept.information->vts_pgcit.get(), number, ifoName, "");
  CheckChapters(*kept.information, number, ifoName);
}
