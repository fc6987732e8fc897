// The layout entry and the video manager layout.
//
// On a DVD-Video disc the video manager comes first: VIDEO_TS.IFO from sector 0,
// the menu video objects VIDEO_TS.VOB (optional) from the sector the
// information file names, and the backup copy VIDEO_TS.BUP in the last sectors
// of the video manager; the title sets follow at the start sectors of the title
// search pointer table. Sector numbers count from the first sector of
// VIDEO_TS.IFO. Arithmetic is 32-bit signed, wrapping as the information files'
// 32-bit fields do, so a hostile field cannot cause undefined behaviour.
#include <set>

#include "fileaccess/DVDFile.h"
#include "fileaccess/TextConversion.h"
#include "ifo/BigEndian.h"
#include "ifo/VMGMIfoFileImpl.h"
#include "layout/BackupCopyFile.h"
#include "layout/InvalidDVDStructureException.h"
#include "layout/LayoutArithmetic.h"
#include "layout/VideoDVD.h"

using quarn::burner::LayoutCheck;
using namespace quarn::burner;  // the VideoDVDError codes

bool VideoDVD::LayoutDisc() {
  const std::string path = ToUtf8(u"/VIDEO_TS");
  quarn::Ref<IDataFile> folder = quarn::Ref<IDataFile>::Adopt(records_.front().node->FindByPath(path.c_str(), 0));
  if (!folder) {
    lastError_ = InvalidStructure;
    NoteFailedCheck(LayoutCheck::VideoTsMissing, -1, "VIDEO_TS");
    return false;
  }
  std::vector<std::int32_t> titleSetStarts;
  try {
    LayoutVideoManager(folder.get(), titleSetStarts);
    titleSetStarts_ = titleSetStarts;
    LayoutTitleSets(folder.get(), titleSetStarts);
    CheckTitlePointers();
    CheckTitleSearch();
    CheckCommands();
  } catch (const InvalidDVDStructureException& failure) {
    lastError_ = failure.code;
    return false;
  }
  return true;
}

void VideoDVD::Fail(std::uint32_t code, LayoutCheck check, const std::string& file, std::int32_t titleSet,
                    std::int64_t actual, std::int64_t expected) {
  NoteFailedCheck(check, titleSet, file.c_str(), actual, expected);
  throw InvalidDVDStructureException(code);
}

void VideoDVD::FailOnSize(const IfoFileImpl& reader, std::uint32_t code, const std::string& file,
                          std::int32_t titleSet) {
  switch (reader.GetSizeErrorCause()) {
    case InvalidDVDIfoSizeException::Cause::Budget:
      Fail(code, LayoutCheck::InformationBudget, file, titleSet);
    case InvalidDVDIfoSizeException::Cause::ReadFailed:
      Fail(code, LayoutCheck::InformationUnreadable, file, titleSet, reader.GetReadErrorCode());
    case InvalidDVDIfoSizeException::Cause::Short:
      break;
  }
  Fail(code, LayoutCheck::InformationTooShort, file, titleSet);
}

void VideoDVD::LayoutVideoManager(IDataFile* folder, std::vector<std::int32_t>& titleSetStarts) {
  VMGMIfoFileImpl information;
  BackupCopyFile backup;
  DVDFileImpl menu;

  if (!information.Open(folder, u"/VIDEO_TS.IFO")) Fail(InvalidStructure, LayoutCheck::FileMissing, "VIDEO_TS.IFO", 0);
  if (!backup.Open(folder, u"/VIDEO_TS.BUP")) Fail(InvalidStructure, LayoutCheck::FileMissing, "VIDEO_TS.BUP", 0);

  // The title-search flag decides first: a short title search table is its own failure.
  if (!information.IsValid()) {
    if (information.HasTitleSearchError())
      Fail(TitleSearchTableError, LayoutCheck::TitleSearchTable, "VIDEO_TS.IFO", 0);
    if (information.HasSizeError()) FailOnSize(information, VideoManagerSizeError, "VIDEO_TS.IFO", 0);
    Fail(InvalidStructure, LayoutCheck::InformationBadValue, "VIDEO_TS.IFO", 0);
  }

  const std::int32_t I = SectorsOf(information, VideoManagerSizeError, "VIDEO_TS.IFO", 0);
  const std::int32_t B = SectorsOf(backup, VideoManagerSizeError, "VIDEO_TS.BUP", 0);
  // A backup copy of another length cannot be the copy a player falls back to.
  if (B != I) Fail(VideoManagerSizeError, LayoutCheck::BackupLengthDiffers, "VIDEO_TS.BUP", 0, B, I);
  CheckBackupCopy(information, backup, 0, "VIDEO_TS.IFO", "VIDEO_TS.BUP");

  const VMGI* info = information.GetInfo();
  std::set<std::int32_t> distinct;
  for (const TitleEntry& title : info->tt_srpt->titles) {
    distinct.insert(Signed32(title.title_set_start_sector));
    titlePointers_.push_back(TitlePointer{title.title_set_number[0], FromBigEndian32(title.title_set_start_sector),
                                          title.title_set_title_number[0], FromBigEndian16(title.chapter_count)});
  }
  titleSetStarts.assign(distinct.begin(), distinct.end());

  // What the command check needs, kept as read.
  model_.titleCount = static_cast<std::uint32_t>(info->tt_srpt->titles.size());
  std::unique_ptr<PGC> firstPlay;
  if (information.ReadFirstPlayChain(&firstPlay)) model_.firstPlay = std::move(firstPlay);

  const VMGI_MAT& mat = *info->vmgi_mat;
  const std::int32_t titleSetCount = mat.title_set_count[1];
  SetTitleSetCount(titleSetCount);
  // Each title set is found by its start sector; two titles in one title set share it.
  if (static_cast<std::int32_t>(titleSetStarts.size()) != titleSetCount)
    Fail(InvalidStructure, LayoutCheck::TitleSetCountDiffers, "VIDEO_TS.IFO", 0,
         static_cast<std::int64_t>(titleSetStarts.size()), titleSetCount);

  const bool hasMenu = menu.Open(folder, u"/VIDEO_TS.VOB");
  const std::int32_t V = hasMenu ? SectorsOf(menu, VideoManagerSizeError, "VIDEO_TS.VOB", 0) : 0;
  const std::int32_t L = Signed32(mat.vmg_last_sector);
  const std::int32_t menuSector = Signed32(mat.vmgm_vobs_sector);
  const std::int32_t managerSectors = Add32(L, 1);

  // d: the sector at which the file after VIDEO_TS.IFO begins.
  std::int32_t d = 0;
  if (!hasMenu) {
    if (menuSector != 0) {
      std::unique_ptr<PGCI_UT> menuChains;
      std::unique_ptr<C_ADT> menuCells;
      std::unique_ptr<VOBU_ADMAP> menuVobus;
      const bool read = (layoutOptions_ & kLayoutAcceptMenuWithoutVideo) != 0 &&
                        information.ReadMenuProgramChains(&menuChains) &&
                        information.ReadMenuAddresses(&menuCells, &menuVobus);
      if (!AcceptMenuWithoutVideo(0, "VIDEO_TS.IFO", "VIDEO_TS.VOB", FromBigEndian32(mat.vmgm_vobs_sector), read,
                                  menuChains.get(), menuCells.get()))
        Fail(VideoManagerMenuMismatch, LayoutCheck::MenuNamedButMissing, "VIDEO_TS.VOB", 0);
      // The menu's video objects hold no sector: a VOBU address in its map
      // points at nothing.
      CheckVideoAddresses(nullptr, menuVobus.get(), 0, "VIDEO_TS.IFO", 0, "VIDEO_TS.VOB");
    }
    if (managerSectors < Mul32(2, I))
      Fail(VideoManagerSizeError, LayoutCheck::ManagerTooSmall, "VIDEO_TS.IFO", 0, managerSectors, Mul32(2, I));
    // Without a menu the backup copy still lies in the last sectors of the video
    // manager, so the gap goes after the information file: the backup copy then
    // ends at vmg_last_sector, as players and the backup's own definition expect.
    // A menu accepted without its file holds no sector, so it changes nothing here.
    d = Sub32(managerSectors, I);
  } else {
    if (menuSector == 0) Fail(VideoManagerMenuMismatch, LayoutCheck::MenuNotNamed, "VIDEO_TS.VOB", 0);
    const std::int32_t needed = Add32(Mul32(2, I), V);
    if (managerSectors < needed)
      Fail(VideoManagerMenuMismatch, LayoutCheck::ManagerTooSmall, "VIDEO_TS.IFO", 0, managerSectors, needed);
    d = menuSector;
  }
  SetFiller(information.GetDataFile(), Sub32(d, I));

  // e: the room between the menu's start and the backup copy.
  std::int32_t e = 0;
  if (hasMenu) {
    if (V == 0) Fail(VideoManagerMenuEmpty, LayoutCheck::MenuEmpty, "VIDEO_TS.VOB", 0, menu.GetSize(), 0);
    e = Sub32(Sub32(managerSectors, d), I);
    if (e < V) e = V;
    SetFiller(menu.GetDataFile(), Sub32(e, V));
  }

  const std::int32_t next = titleSetStarts.empty() ? managerSectors : titleSetStarts.front();
  SetFiller(backup.GetDataFile(), Sub32(Sub32(Sub32(next, e), d), B));

  std::unique_ptr<PGCI_UT> menuChains;
  if (information.ReadMenuProgramChains(&menuChains)) model_.managerMenuChains = std::move(menuChains);
  if (hasMenu) {
    NoteNamedStart(menu.GetDataFile(), 0, FromBigEndian32(mat.vmgm_vobs_sector), false, "VIDEO_TS.IFO");
    std::unique_ptr<C_ADT> menuCells;
    std::unique_ptr<VOBU_ADMAP> menuVobus;
    const bool menuRead = information.ReadMenuAddresses(&menuCells, &menuVobus);
    CheckVideoAddresses(menuCells.get(), menuVobus.get(), 0, "VIDEO_TS.IFO", V, "VIDEO_TS.VOB");
    CheckNavigationPacks(menuVobus.get(), {&menu}, {"VIDEO_TS.VOB"}, 0, "VIDEO_TS.IFO", "VIDEO_TS.VOB",
                         MenuChainTables(model_.managerMenuChains.get()), &model_.managerMenuButtons);
    model_.managerMenuSector = FromBigEndian32(mat.vmgm_vobs_sector);
    if (menuRead) model_.managerMenuVobus = std::move(menuVobus);
  }
  CheckMenuChains(model_.managerMenuChains.get(), 0, "VIDEO_TS.IFO", "VIDEO_TS.VOB");
  // The backup copy ends where the video manager ends.
  NoteNamedStart(backup.GetDataFile(), 0, std::int64_t{FromBigEndian32(mat.vmg_last_sector)} + 1, true, "VIDEO_TS.IFO");
}
