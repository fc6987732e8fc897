#include "tools/Label.h"

#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "tools/Text.h"

namespace videodvd_tool {
namespace {

std::uint32_t UpperCaseOf(std::uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  // Latin-1: à-þ, without ÷; ÿ has its upper case in Latin Extended-A.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs each upper-case letter with the lower-case one after
  // it, except where ĸ and ŉ (no upper case) shift the pairs by one.
  // Dotless i and long s are forms of I and S; dotted İ is upper case already.
  if (c == 0x131) return 'I';
  if (c == 0x17F) return 'S';
  if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 0 ? c - 1 : c;
  // Greek: final sigma is sigma; the accented vowels have their own upper cases.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  // Cyrillic: а-я, ѐ-џ, then pairs as in Latin Extended-A.
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) return c & ~1u;
  if (c >= 0x4C1 && c <= 0x4CE) return c % 2 == 0 ? c - 1 : c;
  if (c == 0x4CF) return 0x4C0;
  return c;
}

void AppendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string UpperCase(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    // Every letter mapped here takes one to three bytes; longer sequences and invalid bytes stay.
    if (length == 0 || length > 3) {
      out.append(text, i, length == 0 ? 1 : length);
      i += length == 0 ? 1 : length;
      continue;
    }
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::uint32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    AppendUtf8(&out, UpperCaseOf(c));
    i += length;
  }
  return out;
}

std::string WrittenLabel(quarn::burner::IDataDisc* disc) {
  const std::string iso = disc->GetRecordedLabel(quarn::burner::kLabelIso9660);
  const std::string joliet = disc->GetRecordedLabel(quarn::burner::kLabelJoliet);
  const std::string volume = disc->GetRecordedLabel(quarn::burner::kLabelUdfVolume);
  const std::string logical = disc->GetRecordedLabel(quarn::burner::kLabelUdfLogicalVolume);
  if (iso == joliet && joliet == volume && volume == logical) return Printable(iso);
  std::vector<std::pair<std::string, std::string>> named = {{iso, "ISO 9660"}, {joliet, "Joliet"}};
  if (volume == logical) {
    named.emplace_back(volume, "UDF");
  } else {
    named.emplace_back(volume, "the UDF volume");
    named.emplace_back(logical, "the UDF logical volume");
  }
  // Each text once, with every identifier that records it, in the order of their first appearance.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const auto& [text, where] : named) {
    auto group = groups.begin();
    while (group != groups.end() && group->first != text) ++group;
    if (group == groups.end()) {
      groups.push_back({text, {where}});
    } else {
      group->second.push_back(where);
    }
  }
  std::string out;
  for (const auto& [text, places] : groups) {
    if (!out.empty()) out += ", ";
    out += "\"" + Printable(text) + "\" in ";
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (i > 0) out += i + 1 == places.size() ? " and " : ", ";
      out += places[i];
    }
  }
  return out;
}

void ReportImageNotes(quarn::burner::IDataDisc* disc) {
  const std::string notes = disc->GetImageNotes();
  std::size_t start = 0;
  while (start < notes.size()) {
    std::size_t end = notes.find('\n', start);
    if (end == std::string::npos) end = notes.size();
    std::cerr << "videodvd: warning: " << Printable(notes.substr(start, end - start)) << "\n";
    start = end + 1;
  }
}

}  // namespace videodvd_tool
