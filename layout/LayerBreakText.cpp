// The phrases that say why a cell cannot take a layer break: one copy, for the
// tool's plan and for the findings of an image's verification alike.
#include <cstring>
#include <string>

#include "quarn/burner/LayerBreak.h"

namespace {

// 2086912 => "2,086,912"; a negative value counts as 0.
std::string Thousands(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string RefusalPhrase(const quarn::burner::LayerBreakVerdict& verdict, std::int64_t layer0Capacity) {
  using namespace quarn::burner;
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

}  // namespace

namespace quarn::burner {

std::uint32_t DescribeLayerBreakRefusal(const LayerBreakVerdict* verdict, std::int64_t layer0Capacity, char* text,
                                        std::uint32_t capacity) {
  if (verdict == nullptr) return 0;
  const std::string phrase = RefusalPhrase(*verdict, layer0Capacity);
  if (text != nullptr && capacity > 0) {
    const std::size_t copied = phrase.size() < capacity ? phrase.size() : capacity - 1;
    std::memcpy(text, phrase.data(), copied);
    text[copied] = '\0';
  }
  return static_cast<std::uint32_t>(phrase.size());
}

}  // namespace quarn::burner
