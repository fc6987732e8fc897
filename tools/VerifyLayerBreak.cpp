#include "tools/VerifyLayerBreak.h"

#include <algorithm>
#include <string>
#include <vector>

#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/Library.h"
#include "tools/DualLayer.h"
#include "tools/Media.h"

namespace videodvd_tool {

namespace {

// 1234567 => "1,234,567" for the counts of sectors verify reports.
std::string Count(std::int64_t value) { return Thousands(static_cast<std::uint64_t>(value < 0 ? 0 : value)); }

// Where this image, as it is written, may change layers: at the first sector
// of a cell that lies on a 16-sector block, with total - N <= N <= capacity.
void JudgeLayerBreak(quarn::burner::IVideoDVD* dvd, std::int64_t origin, const VerifyRequest& request,
                     VerifyReport& report) {
  const std::int64_t total = report.imageSectors;
  const bool asked = request.layerBreak >= 0;
  if (!request.dualLayer && !asked && total <= static_cast<std::int64_t>(kDvdMinusRSectors)) return;
  report.dualLayer = true;
  VerifyLayerBreak& result = report.layerBreak;
  result.medium = request.medium;
  result.layer0Capacity =
      request.layer0Capacity > 0 ? request.layer0Capacity : static_cast<std::int64_t>(kDvdPlusRDlLayer0Sectors);
  result.given = request.layerBreak;
  std::uint32_t count = 0;
  quarn::burner::GetLayerBreakCandidates(dvd, nullptr, 0, &count);
  std::vector<quarn::burner::LayerBreakCandidate> cells(count);
  quarn::burner::GetLayerBreakCandidates(dvd, cells.data(), count, &count);
  cells.resize(std::min<std::size_t>(count, cells.size()));
  count = static_cast<std::uint32_t>(cells.size());
  // The image is written: VIDEO_TS cannot move, so only a cell already on a block will do.
  const quarn::burner::LayerBreakImage image{origin, -1, total, result.layer0Capacity, 0};
  std::vector<quarn::burner::LayerBreakVerdict> verdicts(count);
  std::vector<std::uint32_t> ranking(count);
  std::uint32_t ranked = 0;
  quarn::burner::LayerBreakChoice choice{};
  quarn::burner::JudgeLayerBreak(cells.data(), count, &image, verdicts.data(), ranking.data(), &ranked, &choice);
  ranking.resize(ranked);
  for (const std::uint32_t i : ranking) result.usable.push_back({cells[i], verdicts[i].breakSector});
  std::string line = std::to_string(ranking.size()) + " of " + std::to_string(cells.size()) +
                     " title cells where this image may change layers on a " + result.medium + " (layer 0 of " +
                     Count(result.layer0Capacity) + " sectors)";
  if (!asked) {
    report.checked.push_back(line);
    if (ranking.empty() && choice.fitsOneLayer == 0)
      report.findings.push_back(
          {false, "layer-break", "", -1, -1,
           "no cell of a title starts on a 16-sector block where layer 0 may end: a burner must break the "
           "layers inside a cell, where some players stop"});
    return;
  }
  const std::int64_t n = request.layerBreak;
  quarn::burner::LayerBreakSectorVerdict given{};
  quarn::burner::JudgeLayerBreakSector(cells.data(), count, &image, n, &given);
  result.givenUsable = given.refusal == quarn::burner::kBreakSectorUsable;
  report.checked.push_back(line + ", and the break at sector " + Count(n));
  if (result.givenUsable) return;
  std::string why;
  switch (static_cast<quarn::burner::LayerBreakSectorRefusal>(given.refusal)) {
    case quarn::burner::kBreakSectorNotOnBlock:
      why = "it is not a multiple of 16";
      break;
    case quarn::burner::kBreakSectorPastLayer0:
      why = "layer 0 holds only " + Count(result.layer0Capacity) + " sectors";
      break;
    case quarn::burner::kBreakSectorLayer1Larger:
      why = "layer 1 would hold " + Count(total + given.shift - n) + " sectors, more than layer 0";
      break;
    case quarn::burner::kBreakSectorCellRefused:
      why = "it is " + RefusalText(verdicts[given.candidate], result.layer0Capacity);
      break;
    case quarn::burner::kBreakSectorNoCell:
    case quarn::burner::kBreakSectorUsable:
      why = "no cell of a title where a break may lie starts there";
      break;
  }
  std::string nearest;
  for (std::uint32_t i = 0; i < given.nearestCount; ++i) nearest += (i ? ", " : "") + Count(given.nearestSectors[i]);
  report.findings.push_back(
      {true, "layer-break", "", -1, n,
       "a layer break at sector " + Count(n) + " is not usable: " + why +
           (nearest.empty() ? "; no sector of this image is" : "; the nearest usable ones: " + nearest)});
}

}  // namespace

void CheckLayerBreak(quarn::burner::IDiscImage* image, const VerifyRequest& request, VerifyReport* report) {
  if (!request.dualLayer && request.layerBreak < 0 &&
      report->imageSectors <= static_cast<std::int64_t>(kDvdMinusRSectors))
    return;
  std::int64_t origin = -1;
  for (const VerifyFile& file : report->files)
    if (file.path == "/VIDEO_TS/VIDEO_TS.IFO" && !file.extents.empty()) origin = file.extents.front().sector;
  if (origin < 0) return;
  quarn::Ref<quarn::burner::IDataFile> root;
  {
    quarn::burner::IDataFile* node = nullptr;
    if (!image->GetRoot(&node) || node == nullptr) return;
    root = quarn::Ref<quarn::burner::IDataFile>::Adopt(node);
  }
  quarn::Ref<quarn::burner::IVideoDVD> dvd =
      quarn::Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
  if (!dvd->BuildFromTree(root.get())) return;
  // Laying the information files out again repeats reads the library's run
  // counted already; what the judging itself reads is counted here.
  const std::uint64_t before = image->GetBytesRead();
  JudgeLayerBreak(dvd.get(), origin, request, *report);
  report->bytesRead += image->GetBytesRead() - before;
}

}  // namespace videodvd_tool
