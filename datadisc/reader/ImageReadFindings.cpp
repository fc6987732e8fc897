// Every finding of the image reader: its check word, its severity and its
// sentence, in one table. A sentence names its numbers with {sector},
// {expected}, {actual}, the file with {file} and anything else with {detail}.
#include <cstring>
#include <string>

#include "datadisc/reader/ImageRead.h"

namespace quarn::datadisc {

namespace {

constexpr std::int32_t E = burner::kDiscFindingError;
constexpr std::int32_t W = burner::kDiscFindingWarning;

struct Check {
  const char* check;
  std::int32_t severity;
  const char* sentence;
};

const Check kChecks[] = {
    // UDF descriptors.
    {"udf-tag-checksum", E,
     "The descriptor tag at sector {sector} has the checksum {actual} where its bytes sum to {expected}"},
    {"udf-tag-crc", E, "The descriptor at sector {sector} has the CRC {actual} where its bytes give {expected}"},
    {"udf-tag-crc-length", E,
     "The descriptor at sector {sector} says its CRC covers {actual} bytes, more than the {expected} it has"},
    {"udf-tag-location", E, "The descriptor at sector {sector} records its location as {actual}, not {expected}"},
    {"udf-tag-identifier", E,
     "Sector {sector} holds a descriptor of tag {actual} where {detail} (tag {expected}) belongs"},
    {"udf-anchor-missing", W, "No UDF anchor at {detail}; the one at sector {actual} is used"},
    {"udf-anchor-256-missing", E,
     "No UDF anchor at sector 256, the only place DVD players look for one; the one at sector {actual} is used"},
    {"udf-anchors-missing", E, "The image announces UDF but holds no anchor at sector 256 nor at its end"},
    {"udf-vds-mismatch", W, "The main and the reserve volume descriptor sequences differ in their {detail}"},
    {"udf-vds-incomplete", E, "The volume descriptor sequence at sector {sector} has no {detail}"},
    {"udf-block-size", E, "The logical volume's block size is {actual} bytes, not {expected}"},
    {"udf-partition-map", E, "Partition map {actual} is {detail}, which this reader does not follow"},
    {"udf-partition", E, "The logical volume names partition {actual}, which no partition descriptor describes"},
    {"udf-partition-past-end", E,
     "The UDF partition ends at sector {actual}, past the image's end at sector {expected}"},
    {"udf-integrity-missing", E, "The logical volume has no integrity descriptor"},
    {"udf-integrity-open", W,
     "The logical volume integrity descriptor at sector {sector} marks the volume open, not closed"},
    {"udf-revision", W, "The volume records UDF revision {detail}, outside the revisions 1.02 to 2.60"},
    {"udf-file-set-missing", E, "No file set descriptor at sector {sector}"},
    {"udf-allocation-length", E,
     "{file}: the file entry at sector {sector} gives {actual} bytes of extended attributes and allocation descriptors "
     "where its block holds {expected}"},
    {"udf-allocation-type", E,
     "{file}: the file entry at sector {sector} uses allocation descriptors of type {actual}, which this reader does "
     "not follow"},
    {"udf-allocation-chain", E, "{file}: the chain of allocation extents breaks or runs too long at sector {sector}"},
    {"udf-unrecorded-extent", W,
     "{file}: an extent of {actual} bytes is allocated but not recorded and reads as zeros"},
    {"udf-file-length", E, "{file}: the file entry gives {expected} bytes but its extents hold {actual}"},
    {"udf-entry-unreadable", E, "{file}: its file entry at block {actual} lies {detail}"},
    {"udf-file-type", W,
     "{file}: the file entry at sector {sector} is of type {actual}, neither a file nor a folder, and is left out"},
    {"udf-name", E, "{file}: the file identifier at sector {sector} holds a name that cannot be read ({detail})"},
    {"udf-directory", E, "{file}: the folder's identifiers end in a broken one at byte {actual} of {expected}"},
    {"udf-extent-outside-partition", E,
     "{file}: an extent at block {actual} runs past the partition's {expected} blocks"},
    // ISO 9660 and Joliet.
    {"iso-terminator-missing", E, "The ISO 9660 volume descriptor set has no terminator before sector {sector}"},
    {"iso-descriptor", E, "The volume descriptor at sector {sector} is not valid: {detail}"},
    {"iso-block-size", E, "The {detail} volume descriptor gives a block size of {actual} bytes, not {expected}"},
    {"iso-directory-record", E, "{file}: the directory record at sector {sector} is not valid: {detail}"},
    {"iso-path-table", E, "{file}: {detail}"},
    {"iso-name", E, "{file}: the identifier in the directory at sector {sector} cannot be read ({detail})"},
    // Both file systems.
    {"directory-loop", E, "{file}: the folder at sector {sector} is one of its own ancestors ({detail})"},
    {"directory-shared", E, "{file}: the folder at sector {sector} is also listed at {detail}; it is read once"},
    {"directory-depth", E, "{file}: folders nest deeper than {expected} levels ({detail})"},
    {"entry-limit", E, "The image records more than {expected} files and folders; the rest are not read"},
    // The sector's read failed in the system; what it holds is unknown, so no
    // other finding judges it. `actual` repeats the sector for readers of
    // records without one.
    {"read-error", E, "The image cannot be read at sector {sector}: {detail}"},
    {"read-budget", E,
     "Reading the file systems stopped after {actual} bytes of metadata, the most an image of this length may need"},
    {"data-budget", E,
     "Reading the files stopped after {actual} bytes of their data, the most an image of this length may need"},
    {"findings-limit", W, "More than {expected} findings; the rest are left out"},
    {"extent-past-end", E,
     "{file}: {detail} records an extent ending at sector {actual}, past the image's end at sector {expected}"},
    {"image-short", E, "The volume declares {expected} sectors but the image holds only {actual}"},
    {"iso-volume-short", E, "The ISO 9660 volume declares {expected} sectors, but its files need {actual}"},
    {"trailing-data", W, "The image holds {actual} sectors, more than the {expected} its volume declares"},
    {"side-file-missing", E, "{file}: {detail}"},
    {"side-file-extent", E, "{file}: {detail} records its data at sector {actual}, not at sector {expected}"},
    {"side-file-size", E, "{file}: {detail} records {actual} bytes, not {expected}"},
    {"extent-overlap", W, "{file}: its extent at sector {sector} overlaps the data of {detail}"},
};

const Check& Find(const char* check) {
  for (const Check& c : kChecks) {
    if (std::strcmp(c.check, check) == 0) return c;
  }
  // Every caller names a check of the table; an unknown word is this library's own fault.
  static const Check kUnknown = {"unknown", E, "{detail}"};
  return kUnknown;
}

std::string Fill(const char* sentence, const ReadFinding& f, const std::string& detail) {
  std::string out;
  for (const char* p = sentence; *p != '\0'; ++p) {
    if (*p != '{') {
      out += *p;
      continue;
    }
    const char* end = std::strchr(p, '}');
    const std::string key(p + 1, end);
    if (key == "file")
      out += f.file;
    else if (key == "sector")
      out += std::to_string(f.sector);
    else if (key == "expected")
      out += std::to_string(f.expected);
    else if (key == "actual")
      out += std::to_string(f.actual);
    else
      out += detail;
    p = end;
  }
  return out;
}

}  // namespace

ReadFinding ReadFindings::Make(const char* check, const std::string& file, std::int64_t sector, std::int64_t expected,
                               std::int64_t actual, const std::string& detail) const {
  ReadFinding finding;
  const Check& c = Find(check);
  finding.severity = c.severity;
  finding.check = c.check;
  finding.file = file;
  finding.sector = sector;
  finding.expected = expected;
  finding.actual = actual;
  finding.text = Fill(c.sentence, finding, detail);
  return finding;
}

void ReadFindings::Add(const char* check, const std::string& file, std::int64_t sector, std::int64_t expected,
                       std::int64_t actual, const std::string& detail) {
  if (truncated_) return;
  if (list_.size() >= kMaxFindings) {
    truncated_ = true;
    list_.push_back(Make("findings-limit", std::string(), -1, static_cast<std::int64_t>(kMaxFindings), -1, detail));
    return;
  }
  list_.push_back(Make(check, file, sector, expected, actual, detail));
}

void ReadFindings::AddPastLimit(const char* check, const std::string& file, std::int64_t sector, std::int64_t expected,
                                std::int64_t actual) {
  list_.push_back(Make(check, file, sector, expected, actual, std::string()));
}

bool ReadFindings::Has(const char* check) const {
  for (const ReadFinding& f : list_) {
    if (f.check == check) return true;
  }
  return false;
}

}  // namespace quarn::datadisc
