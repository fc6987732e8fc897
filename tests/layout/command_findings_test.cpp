// The command findings of a disc made by the IFO builder whose title chain
// holds many commands of an unknown opcode: only the first few are told one
// by one, one more finding counts the rest, whatever their number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/LayoutTesting.h"
#include "quarn/burner/DiscRules.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "support/DvdFolder.h"
#include "support/Trees.h"

namespace {

using quarn::burner::FindingKind;
using quarn::burner::LayoutFinding;

TEST(CommandFindingsTest, ManyUnknownCommandsAreToldAFewAtATimeAndCounted) {
  struct Case {
    std::uint16_t commands;
    std::vector<std::string> findings;
  };
  std::vector<std::string> eight;
  for (int i = 1; i <= 8; ++i) eight.push_back("command-unknown item " + std::to_string(i) + " by title chain 1 post");
  std::vector<std::string> eightAndCount = eight;
  eightAndCount.push_back("command-unknown item 0 by : 992");
  const Case cases[] = {
      {0, {}},
      {3, {eight[0], eight[1], eight[2]}},
      {8, eight},
      {1000, eightAndCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    testsupport::DiscShape disc;
    disc.titleSets[0].ifo.chains[0].postCommands = c.commands;
    testsupport::DiscFiles files = testsupport::MakeDiscFiles(disc);
    // Every command the builder writes (an exit) becomes one of an unknown jump operation.
    const std::string exit("\x30\x01\0\0\0\0\0\0", 8);
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
      std::string& bytes = testsupport::FindDiscFile(files, name)->bytes;
      for (std::size_t at = bytes.find(exit); at != std::string::npos; at = bytes.find(exit, at + 8))
        bytes[at + 1] = 0x0F;
    }
    testsupport::NodeRef tree = testsupport::MakeDiscTree(files);
    layouttest::DvdRef dvd = layouttest::NewDvd();
    ASSERT_TRUE(dvd->BuildFromTree(tree.get()));
    std::uint32_t count = 0;
    ASSERT_TRUE(quarn::burner::GetLayoutFindings(dvd.get(), nullptr, 0, &count, nullptr));
    std::vector<LayoutFinding> all(count);
    quarn::burner::GetLayoutFindings(dvd.get(), all.data(), count, &count, nullptr);
    std::vector<std::string> findings;
    for (const LayoutFinding& f : all) {
      if (f.kind != FindingKind::CommandUnknown) continue;
      EXPECT_STREQ(f.file, "VTS_01_0.IFO");
      findings.push_back(std::string(quarn::burner::FindingCheckName(f.kind)) + " item " + std::to_string(f.item) +
                         " by " + f.namedBy + (f.item == 0 ? ": " + std::to_string(f.actual) : ""));
    }
    EXPECT_EQ(findings, c.findings);
  }
}

}  // namespace
