#include "layout/DiscModel.h"

#include "ifo/BigEndian.h"

std::size_t ModelVideoUnitStarts(const DiscModel& model, const std::vector<std::int32_t>& titleSetStarts,
                                 quarn::burner::VideoUnitStart* out, std::size_t capacity) {
  std::size_t count = 0;
  // Each map counts from the first sector of its video objects, which its
  // information file names from the first sector of its title set.
  const auto add = [&](const VOBU_ADMAP* map, std::int32_t titleSet, bool menu, std::int64_t videoStart) {
    if (map == nullptr) return;
    for (std::size_t i = 0; i < map->entries.size(); ++i, ++count) {
      if (count >= capacity) continue;
      out[count] = {titleSet, menu ? 1 : 0, static_cast<std::int32_t>(i + 1),
                    videoStart + FromBigEndian32(map->entries[i].vobu_start_sector)};
    }
  };
  add(model.managerMenuVobus.get(), 0, true, model.managerMenuSector);
  for (std::size_t set = 0; set < model.titleSets.size() && set < titleSetStarts.size(); ++set) {
    const TitleSetModel& titleSet = model.titleSets[set];
    if (!titleSet.information) continue;
    // Title set starts are unsigned sector fields; the sums are made in 64 bits.
    const std::int64_t base = std::int64_t{static_cast<std::uint32_t>(titleSetStarts[set])};
    const VTSI_MAT& mat = *titleSet.information->vtsi_mat;
    const auto number = static_cast<std::int32_t>(set + 1);
    add(titleSet.menuVobus.get(), number, true, base + FromBigEndian32(mat.vtsm_vobs_sector));
    add(titleSet.information->vts_vobu_admap.get(), number, false, base + FromBigEndian32(mat.vtstt_vobs_sector));
  }
  return count;
}
