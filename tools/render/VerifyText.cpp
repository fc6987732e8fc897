#include "tools/render/VerifyText.h"

#include <cstdint>
#include <sstream>

#include "tools/Media.h"
#include "tools/Text.h"
#include "tools/render/DualLayerText.h"

namespace videodvd_tool {

namespace {

// 1234567 => "1,234,567" for the counts of sectors and bytes verify reports.
std::string Count(std::int64_t value) { return Thousands(static_cast<std::uint64_t>(value < 0 ? 0 : value)); }

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return Thousands(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string RenderVerifyReport(const VerifyReport& report) {
  std::ostringstream out;
  std::string sides;
  for (const std::string& side : report.fileSystems) sides += (sides.empty() ? "" : ", ") + side;
  out << Printable(report.image) << ": " << (sides.empty() ? "no file system" : sides) << ", "
      << Plural(static_cast<std::uint64_t>(report.imageSectors), "sector", "sectors");
  if (report.volumeSectors >= 0 && report.volumeSectors != report.imageSectors)
    out << " (the volume declares " << Count(report.volumeSectors) << ")";
  out << "\nchecked:\n";
  for (const std::string& checked : report.checked) out << "  " << Printable(checked) << "\n";
  if (report.dualLayer && !report.layerBreak.usable.empty()) {
    out << "layer breaks this image allows (best first):\n";
    const auto& usable = report.layerBreak.usable;
    for (std::size_t i = 0; i < usable.size() && i < 5; ++i)
      out << "  sector " << Count(usable[i].breakSector) << ": " << DescribeCell(usable[i].cell) << "\n";
    if (usable.size() > 5) out << "  and " << usable.size() - 5 << " more\n";
  }
  for (const VerifyFinding& f : report.findings)
    out << (f.error ? "error: " : "warning: ") << Printable(f.text) << " [" << f.check << "]\n";
  const std::uint64_t errors = report.errors();
  out << (report.readErrors > 0 ? "the image could not be verified in full"
          : errors == 0         ? "good DVD-Video image"
                                : "the image will not play correctly")
      << ": " << Plural(errors, "error", "errors") << ", " << Plural(report.warnings(), "warning", "warnings")
      << "; read " << Thousands(report.bytesRead) << " bytes of the image\n";
  return out.str();
}

}  // namespace videodvd_tool
