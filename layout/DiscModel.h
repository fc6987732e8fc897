// The disc model: what the information files of one build say, read once by
// the layout while it has each file open, and kept on the video-disc object
// after a successful build. Every later question (VOBU starts, layer-break
// candidates and their category bytes) is answered from it; nothing opens an
// information file again.
//
// Immutable once the build that filled it has succeeded; a new build (or a
// failed one) empties it. Owned by the VideoDVD object; not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ifo/PGCI_UT.h"
#include "ifo/VOBU_ADMAP.h"
#include "ifo/VTSIfoFileImpl.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"

// A command of a menu button, read from the menu's navigation packs; each
// distinct command once, with the VOBU address map entry (from 1) and the
// button (from 1) where it was first found.
struct MenuButton {
  std::uint32_t vobu = 0;
  std::uint32_t button = 0;
  PGC_Command command{};
};

// One title set as its information file VTS_nn_0.IFO describes it.
struct TitleSetModel {
  // The parsed tables (the title search, program chains, cells and the title
  // video's VOBU address map); null when the layout did not keep them.
  std::unique_ptr<VTSI> information;
  // The menu's VOBU address map, read aside; null when the title set has no
  // menu or the map could not be read.
  std::unique_ptr<VOBU_ADMAP> menuVobus;
  // The menu's program chains (VTSM_PGCI_UT), read aside; null when the title
  // set names none or they could not be read.
  std::unique_ptr<PGCI_UT> menuChains;
  // The bytes of the menu file, -1 when there is none, and the commands of
  // its buttons.
  std::int64_t menuBytes = -1;
  std::vector<MenuButton> menuButtons;
};

struct DiscModel {
  // The video manager's menu: the sector of its video objects (from the first
  // sector of VIDEO_TS.IFO) and its VOBU address map (null without a menu or
  // when it could not be read).
  std::uint32_t managerMenuSector = 0;
  std::unique_ptr<VOBU_ADMAP> managerMenuVobus;
  // The video manager's menu program chains (VMGM_PGCI_UT); null as for a
  // title set's menuChains.
  std::unique_ptr<PGCI_UT> managerMenuChains;
  // Title set n at position n - 1, as the layout numbers them.
  std::vector<TitleSetModel> titleSets;
  // The titles of the title search table, the first-play program chain (null
  // when the video manager names none or it could not be read) and the
  // commands of the video manager's menu buttons.
  std::uint32_t titleCount = 0;
  std::unique_ptr<PGC> firstPlay;
  std::vector<MenuButton> managerMenuButtons;

  void Clear() {
    managerMenuSector = 0;
    managerMenuVobus.reset();
    managerMenuChains.reset();
    titleSets.clear();
    titleCount = 0;
    firstPlay.reset();
    managerMenuButtons.clear();
  }
};

// The first sector of every VOBU the maps of `model` name, counted from the
// first sector of VIDEO_TS.IFO (`titleSetStarts` gives title set n's first
// sector at position n - 1), in map order: the video manager's menu, then
// each title set's menu and titles. Returns their number and stores the first
// `capacity` of them into `out` (null when `capacity` is 0): a map has millions
// of entries at most, and the caller's array is the only copy made of them.
std::size_t ModelVideoUnitStarts(const DiscModel& model, const std::vector<std::int32_t>& titleSetStarts,
                                 quarn::burner::VideoUnitStart* out, std::size_t capacity);
