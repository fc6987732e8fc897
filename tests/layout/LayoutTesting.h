// Helpers of the layout suites.
//
// The central property of a laid-out disc, checked once for every suite: in the
// result tree, counting whole sectors from VIDEO_TS.IFO in child-list order,
// every file starts at the sector that the information files name.
//
// The sector fields are read by the tests' own placement check
// (support/PlacementCheck.h), which parses VIDEO_TS.IFO and every VTS_nn_0.IFO
// itself, without the layout code or the IFO model, through the nodes of the
// result tree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/Library.h"
#include "support/DvdFolder.h"
#include "support/PlacementCheck.h"
#include "support/Trees.h"

namespace layouttest {

using DvdRef = quarn::Ref<quarn::burner::IVideoDVD>;

inline DvdRef NewDvd() { return DvdRef::Adopt(quarn::burner::Library::CreateVideoDVD()); }

// The children of VIDEO_TS in the result tree of `dvd`, fillers as "<filler N>".
inline std::vector<std::string> VideoTsChildren(quarn::burner::IVideoDVD* dvd) {
  testsupport::NodeRef root;
  if (!dvd->GetResultTree(root.Receive())) return {"<no result>"};
  testsupport::NodeRef videoTs = testsupport::Find(root.get(), "/VIDEO_TS");
  if (!videoTs) return {"<no VIDEO_TS>"};
  return testsupport::ChildNames(videoTs.get());
}

inline quarn::burner::LayoutDiagnostic DiagnosticOf(quarn::burner::IVideoDVD* dvd) {
  quarn::burner::LayoutDiagnostic diagnostic{};
  EXPECT_TRUE(quarn::burner::GetLayoutDiagnostic(dvd, &diagnostic));
  return diagnostic;
}

// The library's placement findings of the last build, in the sentences the
// independent check uses.
inline std::vector<std::string> LibraryFindings(quarn::burner::IVideoDVD* dvd) {
  std::uint32_t count = 0;
  if (!quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, nullptr)) return {"<no findings>"};
  std::vector<quarn::burner::LayoutFinding> findings(count);
  std::uint32_t again = 0;
  quarn::burner::GetLayoutFindings(dvd, findings.data(), count, &again, nullptr);
  std::vector<std::string> sentences;
  for (const quarn::burner::LayoutFinding& f : findings) {
    if (f.kind != quarn::burner::FindingKind::FileMoved) continue;
    std::string sentence = std::string(f.file) + " will start at sector " + std::to_string(f.actual) + ", " +
                           f.namedBy + " names " + std::to_string(f.expected);
    if (f.cause[0] != '\0')
      sentence += " (" + std::string(f.cause) + " is " + std::to_string(f.causeBytes) +
                  " bytes, not a whole number of sectors)";
    sentences.push_back(sentence);
  }
  return sentences;
}

// Success when the build succeeded, the library's placement findings are the
// independent check's, exactly `expectedChecked` file starts were compared
// (VIDEO_TS.VOB, VIDEO_TS.BUP and per title set its IFO, menu, first title file
// and BUP, as far as present) and none is out of place.
inline ::testing::AssertionResult FilesStartWhereNamed(quarn::burner::IVideoDVD* dvd, int expectedChecked) {
  if (dvd->GetLastError() != quarn::burner::NoError)
    return ::testing::AssertionFailure() << "the build failed with 0x" << std::hex << dvd->GetLastError();
  testsupport::NodeRef root;
  if (!dvd->GetResultTree(root.Receive()) || !root) return ::testing::AssertionFailure() << "no result tree";
  int checked = -1;
  const std::vector<std::string> warnings = testsupport::CheckPlacement(root.get(), &checked);
  // The library's own findings must say what the independent check says.
  const std::vector<std::string> found = LibraryFindings(dvd);
  std::uint32_t compared = 0, count = 0;
  quarn::burner::GetLayoutFindings(dvd, nullptr, 0, &count, &compared);
  if (static_cast<int>(compared) != checked)
    return ::testing::AssertionFailure() << "the library compared " << compared << " file starts, the check "
                                         << checked;
  if (found != warnings) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the library's findings differ from the check's:\n";
    for (const std::string& f : found) failure << "  library: " << f << "\n";
    for (const std::string& w : warnings) failure << "  check:   " << w << "\n";
    return failure;
  }
  if (checked <= 0) return ::testing::AssertionFailure() << "no file start was compared";
  if (checked != expectedChecked)
    return ::testing::AssertionFailure() << checked << " file starts compared, expected " << expectedChecked;
  if (!warnings.empty()) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const std::string& warning : warnings) failure << warning << "\n";
    return failure << "in " << testsupport::DescribeTree(root.get());
  }
  return ::testing::AssertionSuccess();
}

}  // namespace layouttest
