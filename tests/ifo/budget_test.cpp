// Bounded work on hostile input: a title set file whose program chain search
// pointers all name one chain with 196,605 commands must stop with a size error
// after reading a small multiple of its length, in modest memory. Memory is
// measured by counting every allocation of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "ifo/ParseOutcome.h"
#include "support/TempDir.h"
#include "support/Trees.h"

namespace {

std::atomic<std::size_t> gLiveBytes{0};
std::atomic<std::size_t> gPeakBytes{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAllocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t live = gLiveBytes += size;
  std::size_t peak = gPeakBytes.load();
  while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void CountedFree(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  gLiveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

// Peak of live heap bytes above the level at construction.
class PeakMeter {
 public:
  PeakMeter() : base_(gLiveBytes.load()) { gPeakBytes = base_; }
  std::size_t Peak() const { return gPeakBytes.load() - base_; }

 private:
  std::size_t base_;
};

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }

namespace {

using testsupport::PgcPointer;
using testsupport::PgcSpec;
using testsupport::VtsIfoBuilder;

// A chain's work is its bytes, and a chain named by many pointers is read once,
// so the hostile table names many distinct chains: 276 header-only chains, each
// with its command table offset pointing at the one command table of 3 x 65,535
// commands that follows them (a 16-bit offset reaches 277 headers back), and
// 65,535 search pointers spread over those 277 chains. Read as it asks, every
// chain reads the 1.5 MB command table again.
std::string HostileProgramChainFile() {
  VtsIfoBuilder builder;
  constexpr int kHeaders = 276;
  constexpr std::uint16_t kHeaderBytes = 236;
  PgcSpec header;
  header.programCount = 0;
  header.cellCount = 0;
  header.commandTable = header.programMap = header.cellPlayback = header.cellPosition = false;
  PgcSpec table = header;
  table.commandTable = true;
  table.preCommands = table.postCommands = table.cellCommands = 0xFFFF;
  for (int i = 0; i < kHeaders; ++i) {
    PgcSpec chain = header;
    // From chain i: the headers after it, the big chain's own header, then its command table.
    chain.commandTableOffset = static_cast<std::uint16_t>(kHeaderBytes * (kHeaders - i + 1));
    builder.chains.push_back(chain);
  }
  builder.chains.push_back(table);
  for (int p = 0; p < 0xFFFF; ++p) builder.pgcPointers.push_back(PgcPointer{p % (kHeaders + 1), {}});
  return builder.Build();
}

// 65,535 search pointers to one chain whose command table holds 3 x 65,535
// commands: large, but read once.
std::string SharedProgramChainFile() {
  VtsIfoBuilder builder;
  PgcSpec chain;
  chain.programCount = 0;
  chain.cellCount = 0;
  chain.programMap = chain.cellPlayback = chain.cellPosition = false;
  chain.preCommands = chain.postCommands = chain.cellCommands = 0xFFFF;
  builder.chains = {chain};
  builder.pgcPointers.assign(0xFFFF, PgcPointer{0, {}});
  return builder.Build();
}

TEST(ReadBudget, HostileProgramChainFileStopsWithASizeError) {
  const std::string bytes = HostileProgramChainFile();
  ASSERT_GT(bytes.size(), 2000000u);
  ASSERT_LT(bytes.size(), 2200000u);
  auto node = testsupport::MakeStreamNode(bytes);

  VTSIfoFileImpl reader;
  std::size_t peak = 0;
  {
    PeakMeter meter;
    ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
    peak = meter.Peak();
  }
  EXPECT_TRUE(reader.HasSizeError());
  EXPECT_FALSE(reader.HasValueError());
  EXPECT_EQ(reader.GetInfo(), nullptr);

  const std::int64_t length = static_cast<std::int64_t>(bytes.size());
  const IfoParseCost& cost = reader.GetParseCost();
  EXPECT_EQ(cost.budget, IfoReader::kReadBudgetFactor * length + IfoReader::kReadBudgetSlack);
  EXPECT_LE(cost.spent, cost.budget);
  // It stopped at the budget, not at the end of the data: the budget is what ended it.
  EXPECT_GT(cost.spent, cost.budget - 1024);
  EXPECT_LE(cost.bytesRead, IfoReader::kReadBudgetFactor * length);
  // Without the bound this file asks for 65,535 x 196,605 command reads.
  EXPECT_LT(cost.readCalls, 1000000);
  // What the tables keep is at most what was read, plus growth slack and per-entry overhead.
  EXPECT_LT(peak, static_cast<std::size_t>(3 * cost.bytesRead)) << "peak heap " << peak << " bytes";
  std::cout << "hostile file: " << length << " bytes, " << cost.bytesRead << " bytes read in " << cost.readCalls
            << " reads and " << cost.seeks << " seeks, peak heap " << peak << " bytes\n";
}

TEST(ReadBudget, AChainNamedByManyPointersIsReadOnce) {
  const std::string bytes = SharedProgramChainFile();
  auto node = testsupport::MakeStreamNode(bytes);
  VTSIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  EXPECT_TRUE(reader.IsValid());
  ASSERT_NE(reader.GetInfo(), nullptr);
  const VTS_PGCIT& table = *reader.GetInfo()->vts_pgcit;
  ASSERT_EQ(table.items.size(), 0xFFFFu);
  EXPECT_EQ(table.items.front().pgc.get(), table.items.back().pgc.get());
  EXPECT_LE(reader.GetParseCost().bytesRead, static_cast<std::int64_t>(bytes.size()));
}

// A sparse title set file of 5 GiB (a few sectors on disk) whose VOBU address
// map claims 4 GiB of entries: the budget counts the file's length only up to
// what a real information file can hold, so the parse refuses the map with the
// budget's size error before reading or allocating it.
TEST(ReadBudget, ASparseFileClaimingGigabytesStopsEarly) {
  VtsIfoBuilder builder;
  builder.vobuLastByte = 0xFFFFFFFFu;
  const std::string bytes = builder.Build();
  testsupport::TempDir temp;
  const std::filesystem::path path = temp.WriteFile("VTS_02_0.IFO", bytes);
  std::error_code error;
  std::filesystem::resize_file(path, std::uintmax_t{5} << 30, error);
  if (error) GTEST_SKIP() << "this file system holds no sparse file of 5 GiB";
  testsupport::NodeRef node = testsupport::MakeDiskFile("VTS_02_0.IFO", path.u8string());
  VTSIfoFileImpl reader;
  std::size_t peak = 0;
  {
    PeakMeter meter;
    ASSERT_TRUE(reader.OpenDataFile(node.get()));
    peak = meter.Peak();
  }
  EXPECT_TRUE(reader.HasSizeError());
  EXPECT_EQ(reader.GetSizeErrorCause(), InvalidDVDIfoSizeException::Cause::Budget);
  const IfoParseCost& cost = reader.GetParseCost();
  EXPECT_EQ(cost.budget, IfoReader::kReadBudgetFactor * IfoReader::kLargestLength + IfoReader::kReadBudgetSlack);
  EXPECT_LT(cost.bytesRead, static_cast<std::int64_t>(bytes.size()));
  EXPECT_LT(peak, std::size_t{1} << 20) << "peak heap " << peak << " bytes";
}

// The bulk tables are read in one call each, whatever their length: a VOBU
// address map of 200,000 entries and a cell address table of 5,000 cells cost
// a handful of reads, each entry as the file holds it. A map or table that
// runs past the file's end is the size error of a short file.
TEST(ReadBudget, BulkTablesAreReadInOneCallEach) {
  VtsIfoBuilder builder;
  builder.vobuStarts.resize(200000);
  for (std::size_t i = 0; i < builder.vobuStarts.size(); ++i) builder.vobuStarts[i] = static_cast<std::uint32_t>(7 * i);
  builder.cells.resize(5000);
  const std::string bytes = builder.Build();
  auto node = testsupport::MakeStreamNode(bytes);
  VTSIfoFileImpl reader;
  ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
  ASSERT_TRUE(reader.IsValid());
  const VTSI& info = *reader.GetInfo();
  ASSERT_EQ(info.vts_vobu_admap->entries.size(), 200000u);
  EXPECT_EQ(FromBigEndian32(info.vts_vobu_admap->entries[199999].vobu_start_sector), 7u * 199999);
  EXPECT_EQ(info.vts_c_adt->cells.size(), 5000u);
  EXPECT_LT(reader.GetParseCost().readCalls, 100);
  EXPECT_LE(reader.GetParseCost().spent, static_cast<std::int64_t>(bytes.size()) + 1000);

  for (const std::uint32_t lastByte : {4u * 201000 + 3, 0xFFFFFFFFu}) {
    VtsIfoBuilder longMap = builder;
    longMap.vobuLastByte = lastByte;
    auto longNode = testsupport::MakeStreamNode(longMap.Build());
    VTSIfoFileImpl longReader;
    ASSERT_TRUE(longReader.OpenDataFile(longNode->node.get()));
    EXPECT_TRUE(longReader.HasSizeError()) << lastByte;
    EXPECT_EQ(longReader.GetSizeErrorCause(), InvalidDVDIfoSizeException::Cause::Short) << lastByte;
  }
}

// Real layouts stay far below the bound:// Real layouts stay far below the bound: a chain shared by two pointers, and a
// file full of VOBU entries, the smallest entries that a title set has in bulk.
TEST(ReadBudget, OrdinaryFilesStayWellInsideTheBudget) {
  VtsIfoBuilder shared;
  shared.pgcPointers = {PgcPointer{0, {}}, PgcPointer{0, {}}};
  VtsIfoBuilder manyVobus;
  manyVobus.vobuStarts.resize(100000);
  for (std::size_t i = 0; i < manyVobus.vobuStarts.size(); ++i) {
    manyVobus.vobuStarts[i] = static_cast<std::uint32_t>(40 * i);
  }
  for (const VtsIfoBuilder* builder : {&shared, &manyVobus}) {
    const std::string bytes = builder->Build();
    auto node = testsupport::MakeStreamNode(bytes);
    VTSIfoFileImpl reader;
    ASSERT_TRUE(reader.OpenDataFile(node->node.get()));
    EXPECT_TRUE(reader.IsValid());
    const IfoParseCost& cost = reader.GetParseCost();
    EXPECT_LE(cost.bytesRead, static_cast<std::int64_t>(bytes.size()));
    EXPECT_LT(cost.spent, 2 * static_cast<std::int64_t>(bytes.size()));
  }
}

}  // namespace
