#include "tools/render/VerifyJson.h"

#include <cstdint>
#include <sstream>

#include "quarn/burner/LayerBreak.h"
#include "tools/Json.h"

namespace videodvd_tool {

std::string RenderVerifyJson(const VerifyReport& report, int status) {
  std::ostringstream out;
  out << "{\"image\": " << JsonString(report.image)
      << ", \"ok\": " << (report.readable && report.errors() == 0 ? "true" : "false") << ", \"exit\": " << status;
  if (!report.readable) {
    out << ", \"error\": " << JsonString(report.failure) << "}\n";
    return out.str();
  }
  out << ", \"filesystems\": [";
  for (std::size_t i = 0; i < report.fileSystems.size(); ++i)
    out << (i ? ", " : "") << JsonString(report.fileSystems[i]);
  out << "], \"image_sectors\": " << report.imageSectors << ", \"volume_sectors\": "
      << (report.volumeSectors < 0 ? std::string("null") : std::to_string(report.volumeSectors))
      << ", \"bytes_read\": " << report.bytesRead << ", \"checked\": [";
  for (std::size_t i = 0; i < report.checked.size(); ++i) out << (i ? ", " : "") << JsonString(report.checked[i]);
  out << "], \"findings\": [";
  const auto number = [](std::int64_t value) { return value < 0 ? std::string("null") : std::to_string(value); };
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const VerifyFinding& f = report.findings[i];
    out << (i ? ", " : "") << "{\"severity\": \"" << (f.error ? "error" : "warning")
        << "\", \"check\": " << JsonString(f.check) << ", \"file\": " << (f.file.empty() ? "null" : JsonString(f.file))
        << ", \"expected\": " << number(f.expected) << ", \"actual\": " << number(f.actual)
        << ", \"text\": " << JsonString(f.text) << "}";
  }
  out << "], \"layer_break\": ";
  if (!report.dualLayer) {
    out << "null";
  } else {
    const VerifyLayerBreak& lb = report.layerBreak;
    out << "{\"medium\": " << JsonString(lb.medium) << ", \"layer0_capacity\": " << lb.layer0Capacity
        << ", \"given\": " << number(lb.given) << ", \"given_usable\": "
        << (lb.given < 0     ? "null"
            : lb.givenUsable ? "true"
                             : "false")
        << ", \"candidates\": [";
    for (std::size_t i = 0; i < lb.usable.size(); ++i) {
      const quarn::burner::LayerBreakCandidate& c = lb.usable[i].cell;
      out << (i ? ", " : "") << "{\"break_sector\": " << lb.usable[i].breakSector << ", \"title_set\": " << c.titleSet
          << ", \"title\": " << c.title << ", \"chapter\": " << c.chapter << ", \"cell\": " << c.cell
          << ", \"start_ms\": " << c.startMilliseconds << ", \"preferred\": " << (c.preferred ? "true" : "false")
          << "}";
    }
    out << "]}";
  }
  out << ", \"files\": [";
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    const VerifyFile& file = report.files[i];
    out << (i ? ", " : "") << "{\"path\": " << JsonString(file.path) << ", \"bytes\": " << file.bytes
        << ", \"extents\": [";
    for (std::size_t e = 0; e < file.extents.size(); ++e)
      out << (e ? ", " : "") << "{\"sector\": " << file.extents[e].sector << ", \"bytes\": " << file.extents[e].bytes
          << "}";
    out << "]}";
  }
  out << "]}\n";
  return out.str();
}

}  // namespace videodvd_tool
