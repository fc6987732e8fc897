// The phrases that say why a cell cannot take a layer break: one copy, for the
// tool's plan and for the findings of an image's verification alike.
#include <string>

#include "layout/LayoutText.h"
#include "quarn/burner/LayerBreak.h"

namespace layout_text {

// An empty string means the cell can take the break. The capacity must be the one the verdict was
// judged against, or the layer 0 phrase would quote a limit that played no part.
std::string DescribeRefusal(const quarn::burner::LayerBreakVerdict& verdict, std::int64_t layer0Capacity) {
  using namespace quarn::burner;
  // There is no default case: a value outside the listed ones falls through to the general phrase
  // at the end, as kBreakNotUsable does by its break.
  switch (static_cast<LayerBreakRefusal>(verdict.refusal)) {
    case kBreakUsable:
      return {};
    case kBreakInterleaved:
      return "an interleaved cell";
    case kBreakInAngleBlock:
      return "a cell of an angle block";
    case kBreakNotUsable:
      break;
    case kBreakOffBlock:
      return "a cell whose first sector, " + Thousands(verdict.breakSector) + ", starts no 16-sector block";
    case kBreakJoinsBackup:
      return "moving VIDEO_TS " + std::to_string(verdict.shift) +
             " sectors would put VIDEO_TS.IFO and VIDEO_TS.BUP in one 16-sector block";
    case kBreakPastLayer0:
      return "layer 0 would hold " + Thousands(verdict.breakSector) + " sectors, more than its " +
             Thousands(layer0Capacity);
    case kBreakLayer1Larger:
      return "layer 1 would hold " + Thousands(verdict.layer1Sectors) + " sectors, more than layer 0's " +
             Thousands(verdict.breakSector);
  }
  return "not a place for a break";
}

}  // namespace layout_text

namespace quarn::burner {

// A null verdict returns before the buffer is touched, so its old contents remain. A usable
// verdict still goes through CopyOut, with an empty phrase.
std::uint32_t DescribeLayerBreakRefusal(const LayerBreakVerdict* verdict, std::int64_t layer0Capacity, char* text,
                                        std::uint32_t capacity) {
  if (verdict == nullptr) return 0;
  return layout_text::CopyOut(layout_text::DescribeRefusal(*verdict, layer0Capacity), text, capacity);
}

}  // namespace quarn::burner
