// The layout options, and the menus a build laid out without their menu file.
#include <cstring>

#include "ifo/C_ADT.h"
#include "ifo/PGCI_UT.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/LayoutOptions.h"

bool VideoDVD::AcceptMenuWithoutVideo(std::int32_t titleSet, const std::string& ifoName, const std::string& menuName,
                                      std::int64_t sector, bool tablesRead, const PGCI_UT* chains, const C_ADT* cells) {
  if ((layoutOptions_ & quarn::burner::kLayoutAcceptMenuWithoutVideo) == 0 || !tablesRead) return false;
  // A chain with a cell would play video objects that are not there; a menu
  // of commands only (a jump pad, a first-play menu that jumps to a title)
  // plays none, so a player never reads the missing file.
  const MenuChainCount count = CountMenuChains(chains);
  if (count.chainsWithCells != 0) return false;
  if (cells != nullptr && !cells->cells.empty()) return false;
  quarn::burner::MenuWithoutVideo menu{};
  menu.titleSet = titleSet;
  std::strncpy(menu.file, menuName.c_str(), sizeof menu.file - 1);
  std::strncpy(menu.namedBy, ifoName.c_str(), sizeof menu.namedBy - 1);
  menu.sector = sector;
  menu.programChains = count.chains > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<std::uint32_t>(count.chains);
  menusWithoutVideo_.push_back(menu);
  return true;
}

namespace quarn::burner {

namespace {

// The object behind `dvd` when it is one of this library's, else null.
VideoDVD* OwnObject(IVideoDVD* dvd) { return dvd == nullptr ? nullptr : dynamic_cast<VideoDVD*>(dvd); }

}  // namespace

bool SetLayoutOptions(IVideoDVD* dvd, std::uint32_t options) {
  VideoDVD* object = OwnObject(dvd);
  // An unknown bit asks for an answer this library cannot give.
  if (object == nullptr || (options & ~kLayoutKnownOptions) != 0) return false;
  object->SetLayoutOptions(options);
  return true;
}

bool GetLayoutOptions(IVideoDVD* dvd, std::uint32_t* options) {
  VideoDVD* object = OwnObject(dvd);
  if (object == nullptr || options == nullptr) return false;
  *options = object->layoutOptions();
  return true;
}

bool GetMenusWithoutVideo(IVideoDVD* dvd, MenuWithoutVideo* menus, std::uint32_t capacity, std::uint32_t* count) {
  VideoDVD* object = OwnObject(dvd);
  if (object == nullptr || count == nullptr) return false;
  const std::vector<MenuWithoutVideo>& all = object->menusWithoutVideo();
  for (std::size_t i = 0; i < all.size() && i < capacity && menus != nullptr; ++i) menus[i] = all[i];
  *count = static_cast<std::uint32_t>(all.size());
  return true;
}

}  // namespace quarn::burner
