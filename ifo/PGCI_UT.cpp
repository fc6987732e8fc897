#include "ifo/PGCI_UT.h"

#include <map>
#include <set>

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<PGCI_UT> ReadPGCI_UT(IfoReader& in, std::uint32_t sector) {
  auto table = std::make_unique<PGCI_UT>();
  const std::uint64_t position = static_cast<std::uint64_t>(sector) * quarn::burner::kSectorSize;
  in.Seek(position);
  in.ReadItem(table->header);
  std::vector<PGCI_LU_SearchPointer> pointers;
  in.ReadItems(pointers, FromBigEndian16(table->header.language_unit_count));
  // A unit's bytes do not depend on which pointer names it, so a table whose
  // pointers all name one unit costs that unit once.
  std::map<std::uint32_t, std::shared_ptr<const VTS_PGCIT>> units;
  for (const PGCI_LU_SearchPointer& pointer : pointers) {
    // Positions inside an information file are 32-bit, as for the chains.
    const auto unitPosition = static_cast<std::uint32_t>(position + FromBigEndian32(pointer.unit_offset));
    std::shared_ptr<const VTS_PGCIT>& unit = units[unitPosition];
    if (!unit) unit = ReadVTS_PGCIT(in, unitPosition);
    table->language_units.push_back(PGCI_LU{pointer, unit});
  }
  return table;
}

MenuChainCount CountMenuChains(const PGCI_UT* table) {
  MenuChainCount count;
  if (table == nullptr) return count;
  std::set<const VTS_PGCIT*> seen;
  for (const PGCI_LU& unit : table->language_units) {
    if (!unit.unit || !seen.insert(unit.unit.get()).second) continue;
    for (const PGC_Item& item : unit.unit->items) {
      ++count.chains;
      if (item.pgc && item.pgc->header.cell_count[0] != 0) ++count.chainsWithCells;
    }
  }
  return count;
}
