#include "tools/render/DualLayerText.h"

#include <cstdio>
#include <vector>

#include "tools/Media.h"
#include "tools/Text.h"

namespace videodvd_tool {

namespace {

std::string Sectors(std::int64_t value) { return Thousands(static_cast<std::uint64_t>(value < 0 ? 0 : value)); }

}  // namespace

std::string RefusalText(const quarn::burner::LayerBreakVerdict& verdict, std::int64_t layer0Capacity) {
  return LibraryText([&](char* text, std::uint32_t capacity) {
    return quarn::burner::DescribeLayerBreakRefusal(&verdict, layer0Capacity, text, capacity);
  });
}

std::string WhyChosen(const BreakCandidate& candidate) {
  const std::uint32_t pauses = candidate.verdict.pauses;
  std::vector<std::string> reasons;
  if ((pauses & quarn::burner::kPauseNotSeamless) != 0) reasons.push_back("not seamless");
  if ((pauses & quarn::burner::kPauseStcDiscontinuity) != 0) reasons.push_back("the system clock starts anew");
  if ((pauses & quarn::burner::kPauseStartsChain) != 0) {
    reasons.push_back("its program chain starts here");
  } else if ((pauses & quarn::burner::kPauseStartsChapter) != 0) {
    reasons.push_back("a chapter starts here");
  }
  if (reasons.empty()) return "a seamless cell: no cell where a player pauses anyway fits";
  std::string text = "a player pauses here anyway (";
  for (std::size_t i = 0; i < reasons.size(); ++i) text += (i > 0 ? "; " : "") + reasons[i];
  return text + ")";
}

std::string WhyNoBreak(const LayerBreakPlan& plan) {
  if (plan.candidates.empty()) return "the titles have no cells";
  std::size_t blocks = 0, offBlock = 0, backup = 0, layer0 = 0, layer1 = 0;
  for (const BreakCandidate& c : plan.candidates) {
    switch (static_cast<quarn::burner::LayerBreakRefusal>(c.verdict.refusal)) {
      case quarn::burner::kBreakInterleaved:
      case quarn::burner::kBreakInAngleBlock:
      case quarn::burner::kBreakNotUsable:
        ++blocks;
        break;
      case quarn::burner::kBreakOffBlock:
        ++offBlock;
        break;
      case quarn::burner::kBreakJoinsBackup:
        ++backup;
        break;
      case quarn::burner::kBreakPastLayer0:
        ++layer0;
        break;
      case quarn::burner::kBreakLayer1Larger:
        ++layer1;
        break;
      case quarn::burner::kBreakUsable:
        break;
    }
  }
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::vector<std::string> parts;
  if (blocks > 0) parts.push_back(count(blocks, "cell lies", "cells lie") + " in an angle block or interleaved block");
  if (offBlock > 0) parts.push_back(count(offBlock, "cell starts", "cells start") + " no 16-sector block");
  if (layer1 > 0) parts.push_back(count(layer1, "cell leaves", "cells leave") + " layer 1 larger than layer 0");
  if (layer0 > 0)
    parts.push_back(count(layer0, "cell lies", "cells lie") + " past the " + Sectors(plan.image.layer0Capacity) +
                    " sectors of layer 0");
  if (backup > 0)
    parts.push_back(count(backup, "cell needs", "cells need") +
                    " a shift of VIDEO_TS that puts VIDEO_TS.IFO and VIDEO_TS.BUP in one block");
  std::string text = "no cell of the " + count(plan.candidates.size(), "cell", "cells") + " can start layer 1: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "; " : "") + parts[i];
  return text;
}

std::string PlaybackTime(std::int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3600000),
                static_cast<long long>(milliseconds / 60000 % 60), static_cast<long long>(milliseconds / 1000 % 60),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

std::string DescribeCell(const quarn::burner::LayerBreakCandidate& cell) {
  return "title set " + std::to_string(cell.titleSet) + ", title " + std::to_string(cell.title) + ", chapter " +
         std::to_string(cell.chapter) + ", cell " + std::to_string(cell.cell) + " at " +
         PlaybackTime(cell.startMilliseconds);
}

}  // namespace videodvd_tool
