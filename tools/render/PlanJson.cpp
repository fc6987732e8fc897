#include "tools/render/PlanJson.h"

#include <cstddef>
#include <sstream>

#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/VideoDVDError.h"
#include "tools/Json.h"
#include "tools/render/DualLayerText.h"

namespace videodvd_tool {

namespace {

std::string JsonNumberOrNull(bool present, std::int64_t value) { return present ? std::to_string(value) : "null"; }

std::string FlagNames(std::uint32_t flags) {
  static const struct {
    std::uint32_t bit;
    const char* name;
  } kNames[] = {
      {quarn::burner::kCellSeamless, "seamless"},           {quarn::burner::kCellInterleaved, "interleaved"},
      {quarn::burner::kCellInAngleBlock, "angle_block"},    {quarn::burner::kCellStcDiscontinuity, "stc_discontinuity"},
      {quarn::burner::kCellStartsChapter, "chapter_start"}, {quarn::burner::kCellStartsChain, "chain_start"}};
  std::string text = "[";
  for (const auto& name : kNames) {
    if ((flags & name.bit) == 0) continue;
    text += (text.size() > 1 ? ", \"" : "\"") + std::string(name.name) + "\"";
  }
  return text + "]";
}

std::string CandidateJson(const BreakCandidate& c, std::int64_t layer0Capacity) {
  return "{\"title_set\": " + std::to_string(c.cell.titleSet) + ", \"title\": " + std::to_string(c.cell.title) +
         ", \"chapter\": " + std::to_string(c.cell.chapter) + ", \"cell\": " + std::to_string(c.cell.cell) +
         ", \"start_ms\": " + std::to_string(c.cell.startMilliseconds) +
         ", \"time\": " + JsonString(PlaybackTime(c.cell.startMilliseconds)) +
         ", \"cell_sector\": " + std::to_string(c.cell.sector) +
         ", \"category_byte\": " + std::to_string(c.categoryByte) + ", \"flags\": " + FlagNames(c.cell.flags) +
         ", \"preferred\": " + (c.cell.preferred ? "true" : "false") +
         ", \"shift\": " + std::to_string(c.verdict.shift) +
         ", \"break_sector\": " + std::to_string(c.verdict.breakSector) +
         ", \"layer1_sectors\": " + std::to_string(c.verdict.layer1Sectors) +
         ", \"usable\": " + (c.usable() ? "true" : "false") +
         ", \"refusal\": " + (c.usable() ? "null" : JsonString(RefusalText(c.verdict, layer0Capacity))) + "}";
}

// The "layer_break" member of plan --json on dual-layer media.
void PrintLayerBreakJson(const LayerBreakPlan& lb, std::ostream& out) {
  const bool chosen = lb.found && !lb.fitsOneLayer;
  out << ", \"layer_break\": {\"medium\": " << JsonString(lb.medium)
      << ", \"layer0_capacity\": " << lb.image.layer0Capacity << ", \"image_sectors\": " << lb.image.imageSectors
      << ", \"video_ts_sector\": " << lb.image.videoTsSector
      << ", \"fits_one_layer\": " << (lb.fitsOneLayer ? "true" : "false") << ", \"chosen\": ";
  if (chosen) {
    const BreakCandidate& c = lb.candidates[lb.chosen];
    out << "{\"candidate\": " << lb.chosen << ", \"break_sector\": " << c.verdict.breakSector
        << ", \"shift\": " << c.verdict.shift << ", \"layer1_sectors\": " << c.verdict.layer1Sectors
        << ", \"why\": " << JsonString(WhyChosen(c)) << "}";
  } else {
    out << "null";
  }
  out << ", \"problem\": " << (lb.problem.empty() ? "null" : JsonString(lb.problem)) << ", \"candidates\": [";
  for (std::size_t i = 0; i < lb.candidates.size(); ++i)
    out << (i ? ", " : "") << CandidateJson(lb.candidates[i], lb.image.layer0Capacity);
  out << "]}";
}

// The bytes image writes: on a dual-layer medium VIDEO_TS moves by the chosen
// break's shift, which the image holds as sectors before it.
std::uint64_t ImageBytes(const Plan& plan) {
  const LayerBreakPlan& lb = plan.layerBreak;
  if (!lb.dualLayer || !lb.found || lb.fitsOneLayer || lb.chosen >= lb.candidates.size()) return plan.imageBytes;
  return plan.imageBytes + static_cast<std::uint64_t>(lb.candidates[lb.chosen].verdict.shift) * kSectorSize;
}

}  // namespace

void PrintPlanJson(const Plan& plan, std::ostream& out) {
  out << "{\"folder\": " << JsonString(plan.folder) << ", \"ok\": " << (plan.ok ? "true" : "false")
      << ", \"error\": {\"code\": " << plan.code << ", \"name\": " << JsonString(ErrorName(plan.code))
      << "}, \"items\": [";
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const PlanItem& item = plan.items[i];
    const char* type = item.kind == ItemKind::Folder ? "folder" : item.kind == ItemKind::Filler ? "filler" : "file";
    out << (i ? ", " : "") << "{\"path\": " << (item.kind == ItemKind::Filler ? "null" : JsonString(item.path))
        << ", \"type\": \"" << type << "\", \"bytes\": " << item.bytes << ", \"sectors\": " << item.sectors
        << ", \"start\": " << JsonNumberOrNull(item.hasStart, item.start) << "}";
  }
  out << "], \"warnings\": [";
  for (std::size_t i = 0; i < plan.warnings.size(); ++i) out << (i ? ", " : "") << JsonString(plan.warnings[i]);
  out << "], \"notes\": [";
  for (std::size_t i = 0; i < plan.notes.size(); ++i) out << (i ? ", " : "") << JsonString(plan.notes[i]);
  out << "], \"message\": " << (plan.message.empty() ? "null" : JsonString(plan.message))
      << ", \"image\": {\"bytes\": " << (plan.ok && plan.imageError.empty() ? std::to_string(ImageBytes(plan)) : "null")
      << ", \"error\": " << (plan.imageError.empty() ? "null" : JsonString(plan.imageError)) << "}";
  if (plan.layerBreak.dualLayer) PrintLayerBreakJson(plan.layerBreak, out);
  out << "}\n";
}

std::string SizeJson(std::uint64_t sectors, std::uint64_t bytes, const LayerBreakPlan& lb,
                     std::int64_t breakCandidate) {
  std::ostringstream out;
  out << "{\"sectors\": " << sectors << ", \"bytes\": " << bytes;
  if (lb.dualLayer) {
    out << ", \"layer0_capacity\": " << lb.image.layer0Capacity << ", \"break_sector\": "
        << (breakCandidate < 0
                ? std::string("null")
                : std::to_string(lb.candidates[static_cast<std::size_t>(breakCandidate)].verdict.breakSector));
  }
  out << "}\n";
  return out.str();
}

std::string SizeRefusalJson(int status, const std::string& message) {
  return "{\"sectors\": null, \"bytes\": null, \"exit\": " + std::to_string(status) +
         ", \"message\": " + (message.empty() ? std::string("null") : JsonString(message)) + "}\n";
}

}  // namespace videodvd_tool
