// The menu program chain table (PGCI_UT) of a title set, read aside: its
// language units, each a program chain table, and the count of chains that
// name cells, which tells a menu of commands only from one that plays video.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ifo/PGCI_UT.h"
#include "ifo/VTSIfoFileImpl.h"
#include "support/IfoBuilder.h"

namespace {

using testsupport::PgcPointer;
using testsupport::PgcSpec;
using testsupport::VtsIfoBuilder;

constexpr std::uint32_t kSector = 2048;
// The builder's file holds 5 sectors, its VTS_PGCIT in sector 2.
constexpr std::uint32_t kBuilderSectors = 5;
constexpr std::uint32_t kPgcitSector = 2;

// A title set file whose VTS_PGCIT holds `chains` (named by `pointers`, or one
// pointer each when empty), and a PGCI_UT after the builder's tables with
// `units` language units that all name that VTS_PGCIT as their unit: its
// offset from PGCI_UT runs backwards, wrapping at 2^32 as positions inside an
// information file do.
std::string TitleSetWithMenuChains(const std::vector<PgcSpec>& chains, const std::vector<PgcPointer>& pointers,
                                   std::uint32_t units) {
  const std::uint32_t tableBytes = 8 + 8 * units;
  const std::uint32_t tableSectors = (tableBytes + kSector - 1) / kSector;
  const std::uint32_t sectors = kBuilderSectors + tableSectors;
  VtsIfoBuilder builder;
  builder.chains = chains;
  builder.pgcPointers = pointers;
  builder.vtsiLastSector = sectors - 1;
  builder.vtsLastSector = 2 * sectors + 99;
  builder.vtsmPgciUtSector = kBuilderSectors;
  std::string bytes = builder.Build();
  EXPECT_EQ(bytes.size(), std::size_t{kBuilderSectors} * kSector);
  std::string table(std::size_t{tableSectors} * kSector, '\0');
  testsupport::PutBE16(table, 0, static_cast<std::uint16_t>(units));
  testsupport::PutBE32(table, 4, tableBytes - 1);
  const std::uint32_t offset = (kPgcitSector - kBuilderSectors) * kSector;  // wraps
  for (std::uint32_t u = 0; u < units; ++u) {
    table[8 + 8 * u] = 'e';
    table[8 + 8 * u + 1] = 'n';
    table[8 + 8 * u + 3] = static_cast<char>(0x80);
    testsupport::PutBE32(table, 8 + 8 * u + 4, offset);
  }
  return bytes + table;
}

PgcSpec CommandsOnly() {
  PgcSpec chain;
  chain.programCount = 0;
  chain.cellCount = 0;
  chain.programMap = chain.cellPlayback = chain.cellPosition = false;
  chain.preCommands = 1;
  return chain;
}

TEST(MenuChains, LanguageUnitsAreReadOnceAndTheirChainsWithCellsCounted) {
  PgcSpec withCells;  // the builder's chain: two programs, one cell
  PgcSpec twoCells = withCells;
  twoCells.cellCount = 2;
  struct Case {
    const char* what;
    std::vector<PgcSpec> chains;
    std::vector<PgcPointer> pointers;
    std::uint32_t units;
    std::uint64_t chainsCounted;
    std::uint64_t chainsWithCells;
  };
  const std::vector<Case> cases = {
      {"one unit of commands only", {CommandsOnly(), CommandsOnly()}, {}, 1, 2, 0},
      {"a chain of the unit names a cell", {CommandsOnly(), withCells, twoCells}, {}, 1, 3, 2},
      // Read once per pointer, the unit would cost 65,535 times its bytes,
      // far past the read budget.
      {"65,535 language units name one unit",
       {CommandsOnly()},
       std::vector<PgcPointer>(200, PgcPointer{0, {}}),
       0xFFFF,
       200,
       0},
      {"no language unit", {CommandsOnly()}, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto node = testsupport::MakeStreamNode(TitleSetWithMenuChains(c.chains, c.pointers, c.units));
    VTSIfoFileImpl reader;
    ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
    ASSERT_TRUE(reader.IsValid());
    std::unique_ptr<PGCI_UT> table;
    ASSERT_TRUE(reader.ReadMenuProgramChains(&table));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->language_units.size(), c.units);
    const MenuChainCount count = CountMenuChains(table.get());
    EXPECT_EQ(count.chains, c.chainsCounted);
    EXPECT_EQ(count.chainsWithCells, c.chainsWithCells);
  }
}

TEST(MenuChains, AUnitPastTheEndOfTheFileIsASizeFailure) {
  VtsIfoBuilder builder;
  builder.vtsiLastSector = kBuilderSectors;
  builder.vtsLastSector = 2 * (kBuilderSectors + 1) + 99;
  builder.vtsmPgciUtSector = kBuilderSectors;
  std::string table(kSector, '\0');
  testsupport::PutBE16(table, 0, 1);
  testsupport::PutBE32(table, 4, 15);
  testsupport::PutBE32(table, 12, 0x00100000);
  auto node = testsupport::MakeStreamNode(builder.Build() + table);
  VTSIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  ASSERT_TRUE(reader.IsValid());
  std::unique_ptr<PGCI_UT> chains;
  EXPECT_FALSE(reader.ReadMenuProgramChains(&chains));
  // The parse's own state stays as it was.
  EXPECT_TRUE(reader.IsValid());
}

TEST(MenuChains, NoTableWhenTheTitleSetNamesNone) {
  auto node = testsupport::MakeStreamNode(VtsIfoBuilder().Build());
  VTSIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  std::unique_ptr<PGCI_UT> chains;
  EXPECT_TRUE(reader.ReadMenuProgramChains(&chains));
  EXPECT_EQ(chains, nullptr);
  EXPECT_EQ(CountMenuChains(nullptr).chains, 0u);
}

}  // namespace
