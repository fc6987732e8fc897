#include "tools/render/PlanText.h"

#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <string>
#include <vector>

#include "tools/Media.h"
#include "tools/Text.h"
#include "tools/render/DualLayerText.h"

namespace videodvd_tool {

namespace {

// How many of the best candidates plan shows.
constexpr std::size_t kShownCandidates = 5;

}  // namespace

// Columns of the plan table, each with a space before it, so that numbers wider
// than the column (an 8 TB file has ten-digit sectors) still stand apart.
void PrintPlanTable(const Plan& plan, std::ostream& out) {
  const auto column = [&out](int width, const auto& value) { out << ' ' << std::setw(width - 1) << value; };
  column(10, "start");
  column(10, "sectors");
  column(14, "bytes");
  out << "  name\n";
  for (const PlanItem& item : plan.items) {
    std::string name = item.kind == ItemKind::Filler   ? "(filler)"
                       : item.kind == ItemKind::Folder ? item.path + "/"
                                                       : item.path;
    if (name == "//") name = "/";
    if (item.hasStart)
      column(10, item.start);
    else
      column(10, "-");
    if (item.kind == ItemKind::Folder) {
      column(10, "-");
      column(14, "-");
    } else {
      column(10, item.sectors);
      column(14, item.bytes);
    }
    out << "  " << std::string(static_cast<std::size_t>(item.kind == ItemKind::Filler ? 2 : 0), ' ') << Printable(name)
        << "\n";
  }
}

// The layer-break part of plan's text on dual-layer media.
void PrintLayerBreak(const LayerBreakPlan& lb, std::ostream& out) {
  out << "\nLayer break on a " << lb.medium << " (layer 0 holds " << Thousands(lb.image.layer0Capacity)
      << " sectors), image of " << Thousands(lb.image.imageSectors) << " sectors:\n";
  if (!lb.problem.empty()) {
    out << "  none possible: " << Printable(lb.problem) << "\n";
    return;
  }
  if (lb.fitsOneLayer) {
    out << "  none: the image fits layer 0 alone. A dual-layer disc would leave its second layer\n"
           "  almost empty, which wastes it and which some drives refuse: a single-layer disc\n"
           "  (--media dvd5) takes this image.\n";
    return;
  }
  const BreakCandidate& c = lb.candidates[lb.chosen];
  const quarn::burner::LayerBreakVerdict& v = c.verdict;
  out << "  break at sector " << Thousands(v.breakSector) << " of the image: " << DescribeCell(c.cell) << "\n"
      << "  (the cell starts " << Thousands(c.cell.sector) << " sectors after VIDEO_TS.IFO)\n"
      << "  why: " << WhyChosen(c) << "\n"
      << "  VIDEO_TS moves " << v.shift << (v.shift == 1 ? " sector" : " sectors")
      << " later in the image, so that the cell starts a 16-sector block\n"
      << "  layer 0: " << Thousands(v.breakSector) << " sectors, layer 1: " << Thousands(v.layer1Sectors)
      << " sectors\n";
  const std::vector<std::uint32_t>& ranked = lb.ranking;
  out << "  best candidates (" << ranked.size() << " of " << lb.candidates.size() << " cells usable):\n"
      << "      sector    layer 1  shift  cell\n";
  for (std::size_t i = 0; i < ranked.size() && i < kShownCandidates; ++i) {
    const BreakCandidate& r = lb.candidates[ranked[i]];
    out << "  " << std::setw(10) << Thousands(r.verdict.breakSector) << " " << std::setw(10)
        << Thousands(r.verdict.layer1Sectors) << " " << std::setw(6) << r.verdict.shift << "  " << DescribeCell(r.cell)
        << (r.cell.preferred ? "" : " (seamless)") << "\n";
  }
}

}  // namespace videodvd_tool
