#include "tools/render/SvgMap.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "tools/Media.h"
#include "tools/Text.h"
#include "tools/render/DualLayerText.h"

namespace videodvd_tool {

namespace {

constexpr double kWidth = 1200;
constexpr double kLabelWidth = 130;
constexpr double kMargin = 20;
constexpr double kBandHeight = 44;
constexpr double kBandGap = 34;
constexpr double kMinBlock = 64;
constexpr double kTop = 64;

// `text` as XML character data: control characters, which XML cannot hold in any
// form, as visible escapes; markup characters as references.
std::string Escape(const std::string& raw) {
  const std::string text = Printable(raw);
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// Band 0 is the video manager, band nn the title set nn, 100 everything else.
int BandOf(const std::string& name) {
  if (name.rfind("VIDEO_TS", 0) == 0) return 0;
  if (name.size() >= 6 && name.rfind("VTS_", 0) == 0 && isdigit(static_cast<unsigned char>(name[4])) &&
      isdigit(static_cast<unsigned char>(name[5])))
    return (name[4] - '0') * 10 + (name[5] - '0');
  return 100;
}

const char* FillOf(const PlanItem& item) {
  if (item.kind == ItemKind::Filler) return "url(#filler)";
  const std::string& n = item.name;
  if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".IFO") == 0) return "#3b6fb6";
  if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".BUP") == 0) return "#8fb3e0";
  if (n == "VIDEO_TS.VOB" || (n.size() == 12 && n.compare(6, 6, "_0.VOB") == 0)) return "#e0913b";
  if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".VOB") == 0) return "#4f9d5d";
  return "#9a9a9a";
}

// The block's label: the band already says whose file it is, so the block names
// its role; the full name is in the block's tooltip.
std::string ShortLabel(const PlanItem& item) {
  if (item.kind == ItemKind::Filler) return "filler";
  const std::string& n = item.name;
  const bool manager = n.rfind("VIDEO_TS.", 0) == 0;
  const bool titleSet = n.size() == 12 && n.rfind("VTS_", 0) == 0 && n[6] == '_';
  if (!manager && !titleSet) return n;
  const std::string ext = n.substr(n.size() - 3);
  if (ext == "IFO") return "IFO";
  if (ext == "BUP") return "BUP";
  if (manager || n[7] == '0') return "menu VOB";
  return std::string("VOB ") + n[7];
}

struct Band {
  std::string title;
  std::vector<const PlanItem*> items;
  std::uint64_t sectors = 0;
};

}  // namespace

std::string RenderSvgMap(const Plan& plan) {
  std::map<int, Band> bands;
  int current = 100;
  for (const PlanItem& item : plan.items) {
    if (!item.hasStart || item.kind == ItemKind::Folder) continue;
    if (item.kind != ItemKind::Filler) current = BandOf(item.name);
    Band& band = bands[current];
    if (band.title.empty()) {
      band.title = current == 0     ? "Video manager"
                   : current == 100 ? "Other files"
                                    : "Title set " + std::to_string(current);
    }
    band.items.push_back(&item);
    band.sectors += item.sectors;
  }

  std::uint64_t maxSectors = 1;
  std::size_t maxItems = 1;
  std::uint64_t totalSectors = 0;
  for (const auto& entry : bands) {
    maxSectors = std::max(maxSectors, entry.second.sectors);
    maxItems = std::max(maxItems, entry.second.items.size());
    totalSectors += entry.second.sectors;
  }
  const double area = kWidth - kLabelWidth - 2 * kMargin;
  const double scale =
      std::max(0.0, area - static_cast<double>(maxItems) * kMinBlock) / static_cast<double>(maxSectors);
  // On dual-layer media a third line of the heading names the layer break.
  const LayerBreakPlan& layerBreak = plan.layerBreak;
  const bool breaks =
      layerBreak.dualLayer && layerBreak.problem.empty() && !layerBreak.fitsOneLayer && layerBreak.found;
  const BreakCandidate* cut = breaks ? &layerBreak.candidates[layerBreak.chosen] : nullptr;
  const double top = kTop + (layerBreak.dualLayer ? 18 : 0);
  const double height = top + static_cast<double>(bands.size()) * (kBandHeight + kBandGap) + 40;

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(kWidth) << "\" height=\"" << Number(height)
      << "\" viewBox=\"0 0 " << Number(kWidth) << ' ' << Number(height)
      << "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n"
      << "<defs><pattern id=\"filler\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><rect width=\"8\" height=\"8\" fill=\"#eeeeee\"/>"
         "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"8\" stroke=\"#b0b0b0\" stroke-width=\"4\"/></pattern></defs>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
      << "<text x=\"" << Number(kMargin)
      << "\" y=\"28\" font-size=\"18\" font-weight=\"bold\">DVD-Video layout: " << Escape(plan.folder) << "</text>\n"
      << "<text x=\"" << Number(kMargin) << "\" y=\"48\" font-size=\"12\" fill=\"#555555\">"
      << (plan.ok ? "valid" : std::string("refused: ") + ErrorName(plan.code)) << ", " << totalSectors
      << " sectors; block widths grow with size (s: sectors); hatched blocks are filler sectors; numbers below are "
         "start "
         "sectors</text>\n";
  if (layerBreak.dualLayer) {
    std::string line;
    if (!layerBreak.problem.empty()) {
      line = "no layer break on a " + layerBreak.medium + ": " + layerBreak.problem;
    } else if (layerBreak.fitsOneLayer) {
      line = "fits layer 0 of a " + layerBreak.medium + " alone: no layer break (a single-layer disc takes it)";
    } else {
      line = "layer break (red) at sector " + Thousands(static_cast<std::uint64_t>(cut->verdict.breakSector)) +
             " of a " + layerBreak.medium + ": " + DescribeCell(cut->cell) + "; layer 0 " +
             Thousands(static_cast<std::uint64_t>(cut->verdict.breakSector)) + " sectors, layer 1 " +
             Thousands(static_cast<std::uint64_t>(cut->verdict.layer1Sectors));
    }
    svg << "<text class=\"layer-break-note\" x=\"" << Number(kMargin) << "\" y=\"66\" font-size=\"12\" fill=\""
        << (cut != nullptr ? "#c0392b" : "#555555") << "\">" << Escape(line) << "</text>\n";
  }

  double y = top;
  for (const auto& entry : bands) {
    const Band& band = entry.second;
    svg << "<g class=\"band\">\n<text x=\"" << Number(kMargin) << "\" y=\"" << Number(y + kBandHeight / 2 + 4)
        << "\" font-size=\"13\" font-weight=\"bold\">" << Escape(band.title) << "</text>\n";
    double x = kMargin + kLabelWidth;
    bool afterBreak = false;  // the band lies wholly on layer 1
    std::string breakMark;    // drawn over the blocks
    for (const PlanItem* item : band.items) {
      const double w = kMinBlock + static_cast<double>(item->sectors) * scale;
      if (cut != nullptr) {
        // Item starts count from VIDEO_TS.IFO, as the cell's sector does; the shift moves both alike.
        const std::int64_t at = cut->cell.sector;
        if (item == band.items.front() && item->start >= at) afterBreak = true;
        if (item->start <= at && at < item->start + static_cast<std::int64_t>(item->sectors)) {
          const double bx = x + (w - 2) * static_cast<double>(at - item->start) / static_cast<double>(item->sectors);
          std::ostringstream mark;
          mark << "<g class=\"layer-break\"><title>layer break: sector "
               << Thousands(static_cast<std::uint64_t>(cut->verdict.breakSector)) << ", "
               << Escape(DescribeCell(cut->cell)) << "</title><line x1=\"" << Number(bx) << "\" y1=\"" << Number(y - 8)
               << "\" x2=\"" << Number(bx) << "\" y2=\"" << Number(y + kBandHeight + 8)
               << "\" stroke=\"#c0392b\" stroke-width=\"3\"/>"
               << "<text x=\"" << Number(bx + 4) << "\" y=\"" << Number(y - 10)
               << "\" font-size=\"10\" fill=\"#c0392b\">layer 0 | layer 1</text></g>\n";
          breakMark = mark.str();
        }
      }
      const std::string label = ShortLabel(*item);
      svg << "<g class=\"" << (item->kind == ItemKind::Filler ? "filler" : "file") << "\"><title>"
          << Escape(item->kind == ItemKind::Filler ? "filler" : item->path) << ": " << item->sectors
          << " sectors from sector " << item->start << "</title>"
          << "<rect x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\"" << Number(w - 2) << "\" height=\""
          << Number(kBandHeight) << "\" fill=\"" << FillOf(*item) << "\" stroke=\"#333333\" stroke-width=\"1\"/>"
          << "<text x=\"" << Number(x + 4) << "\" y=\"" << Number(y + 18) << "\" font-size=\"10\" fill=\""
          << (item->kind == ItemKind::Filler ? "#333333" : "#ffffff") << "\">" << Escape(label) << "</text>"
          << "<text x=\"" << Number(x + 4) << "\" y=\"" << Number(y + 32) << "\" font-size=\"9\" fill=\""
          << (item->kind == ItemKind::Filler ? "#333333" : "#ffffff") << "\">" << item->sectors << " s</text>"
          << "<line x1=\"" << Number(x) << "\" y1=\"" << Number(y + kBandHeight) << "\" x2=\"" << Number(x)
          << "\" y2=\"" << Number(y + kBandHeight + 6) << "\" stroke=\"#333333\"/>"
          << "<text x=\"" << Number(x) << "\" y=\"" << Number(y + kBandHeight + 17)
          << "\" font-size=\"9\" fill=\"#333333\">" << item->start << "</text></g>\n";
      x += w;
    }
    svg << breakMark;
    if (cut != nullptr && breakMark.empty()) {
      svg << "<text class=\"layer\" x=\"" << Number(kWidth - kMargin) << "\" y=\"" << Number(y - 4)
          << "\" font-size=\"10\" text-anchor=\"end\" fill=\"#c0392b\">" << (afterBreak ? "layer 1" : "layer 0")
          << "</text>\n";
    }
    svg << "</g>\n";
    y += kBandHeight + kBandGap;
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace videodvd_tool
