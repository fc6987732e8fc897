// Helpers of the layout suites.
//
// The central property of a laid-out disc, checked once for every suite: in the
// result tree, counting whole sectors from VIDEO_TS.IFO in child-list order,
// every file starts at the sector that the information files name.
//
// The sector fields are read by the tool's placement check (tools/Placement.h),
// which parses VIDEO_TS.IFO and every VTS_nn_0.IFO itself, without the layout
// code or the IFO model, through the nodes of the result tree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/Library.h"
#include "support/DvdFolder.h"
#include "support/Trees.h"
#include "tools/Placement.h"
#include "tools/Plan.h"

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

// Success when the build succeeded, exactly `expectedChecked` file starts were
// compared (VIDEO_TS.VOB, VIDEO_TS.BUP and per title set its IFO, menu, first
// title file and BUP, as far as present) and none is out of place.
inline ::testing::AssertionResult FilesStartWhereNamed(quarn::burner::IVideoDVD* dvd, int expectedChecked) {
  if (dvd->GetLastError() != quarn::burner::NoError)
    return ::testing::AssertionFailure() << "the build failed with 0x" << std::hex << dvd->GetLastError();
  testsupport::NodeRef root;
  if (!dvd->GetResultTree(root.Receive()) || !root) return ::testing::AssertionFailure() << "no result tree";
  videodvd_tool::Plan plan;
  videodvd_tool::FlattenTree(root.get(), &plan);
  int checked = -1;
  const std::vector<std::string> warnings =
      videodvd_tool::CheckPlacement(plan, videodvd_tool::NodeFileReader(root.get()), &checked);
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
