#include "datadisc/format/Iso9660.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "datadisc/format/Bytes.h"
#include "datadisc/format/Iso9660Descriptors.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc::iso9660 {

namespace {

// The base letters of U+00C0 to U+017F, their accents dropped, so that "Été"
// is "ETE" where ISO 9660 holds only A-Z: a lower-case letter stands for two
// ("a" AE, "j" IJ, "o" OE, "s" SS, "t" TH), '_' for a sign that is no letter.
constexpr char kLatinBase[] =
    "AAAAAAaCEEEEIIIIDNOOOOO_OUUUUYtsAAAAAAaCEEEEIIIIDNOOOOO_OUUUUYtY"
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIjjJJKKKLLLLLLL"
    "LLLNNNNNNNNNOOOOOOooRRRRRRSSSSSSSSTTTTTTUUUUUUUUUUUUWWYYYZZZZZZS";
static_assert(sizeof(kLatinBase) == 0x180 - 0xC0 + 1, "one entry from U+00C0 to U+017F");

// Appends the d-characters that stand for `c` (one or two letters, or "_") to
// `out`, unless `out` would then be longer than `limit`: false then.
bool AppendLevelOne(char16_t c, std::string& out, std::size_t limit) {
  char mapped[2] = {'_', 0};
  std::size_t count = 1;
  if (c >= u'a' && c <= u'z') {
    mapped[0] = static_cast<char>(c - u'a' + 'A');
  } else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') {
    mapped[0] = static_cast<char>(c);
  } else if (c >= 0xC0 && c < 0x180) {
    const char base = kLatinBase[c - 0xC0];
    const char* two = nullptr;
    switch (base) {
      case 'a':
        two = "AE";
        break;
      case 'j':
        two = "IJ";
        break;
      case 'o':
        two = "OE";
        break;
      case 's':
        two = "SS";
        break;
      case 't':
        two = "TH";
        break;
      default:
        mapped[0] = base;
        break;
    }
    if (two != nullptr) {
      mapped[0] = two[0];
      mapped[1] = two[1];
      count = 2;
    }
  }
  if (out.size() + count > limit) return false;
  out.append(mapped, count);
  return true;
}

// The d-characters of `length` units of `text`, as many as `limit` holds.
std::string MapLevelOne(const char16_t* text, std::size_t length, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    // The second unit of a surrogate pair: the pair became one '_' already.
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    if (!AppendLevelOne(c, out, limit)) break;
  }
  return out;
}

std::string MapLevelOne(const std::u16string& text, std::size_t limit) {
  return MapLevelOne(text.data(), text.size(), limit);
}

// Splits a recorded level 1 file name "BASE.EXT;1" into its parts.
void SplitLevelOne(const std::string& name, std::string* base, std::string* ext, std::string* version) {
  std::string rest = name;
  const std::size_t semicolon = rest.find(';');
  *version = semicolon == std::string::npos ? std::string() : rest.substr(semicolon + 1);
  if (semicolon != std::string::npos) rest.erase(semicolon);
  const std::size_t dot = rest.find('.');
  *base = dot == std::string::npos ? rest : rest.substr(0, dot);
  *ext = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Cuts `text` to at most `limit` units without splitting a surrogate pair.
std::u16string CutUnits(const std::u16string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t length = limit;
  if (length > 0 && IsHighSurrogate(text[length - 1])) --length;
  return text.substr(0, length);
}

// A name cut to `limit` units that keeps a short extension where it can.
std::u16string CutKeepingExtension(const std::u16string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0 && name.size() - dot <= 16 && name.size() - dot < limit) {
    const std::u16string ext = name.substr(dot);
    return CutUnits(name.substr(0, dot), limit - ext.size()) + ext;
  }
  return CutUnits(name, limit);
}

void PutDate7(std::uint8_t* out, std::int64_t timestamp) {
  const CivilTime t = ToCivil(timestamp);
  out[0] = static_cast<std::uint8_t>(std::clamp(t.year - 1900, 0, 255));
  out[1] = static_cast<std::uint8_t>(t.month);
  out[2] = static_cast<std::uint8_t>(t.day);
  out[3] = static_cast<std::uint8_t>(t.hour);
  out[4] = static_cast<std::uint8_t>(t.minute);
  out[5] = static_cast<std::uint8_t>(t.second);
  out[6] = 0;  // offset from UTC in 15-minute steps
}

void PutDate17(std::uint8_t* out, std::int64_t timestamp, bool unset) {
  if (unset) {
    std::memset(out, '0', 16);
    out[16] = 0;
    return;
  }
  const CivilTime t = ToCivil(timestamp);
  char text[32];
  std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d00", std::clamp(t.year, 0, 9999), t.month, t.day, t.hour,
                t.minute, t.second);
  std::memcpy(out, text, 16);
  out[16] = 0;
}

// A text field of `length` bytes: ASCII padded with spaces, or for Joliet UCS-2
// big-endian padded with UCS-2 spaces.
void PutText(std::uint8_t* out, std::size_t length, const std::u16string& text, bool joliet) {
  if (joliet) {
    for (std::size_t i = 0; i + 1 < length; i += 2) Put16BE(out + i, u' ');
    const std::u16string cut = CutUnits(text, length / 2);
    for (std::size_t i = 0; i < cut.size(); ++i) Put16BE(out + 2 * i, cut[i]);
    return;
  }
  std::memset(out, ' ', length);
  for (std::size_t i = 0; i < text.size() && i < length; ++i) out[i] = static_cast<std::uint8_t>(text[i]);
}

std::string LevelOneCandidate(const std::string& wanted, bool isFolder, unsigned number) {
  std::string base, ext, version;
  SplitLevelOne(wanted, &base, &ext, &version);
  const std::string digits = std::to_string(number);
  const std::string candidateBase = base.substr(0, 8 - std::min<std::size_t>(8, digits.size())) + digits;
  return isFolder ? candidateBase : candidateBase + "." + ext + ";" + version;
}

std::u16string JolietCandidate(const std::u16string& wanted, bool isFolder, unsigned number) {
  const std::u16string stem = isFolder ? wanted : wanted.substr(0, wanted.size() - 2);
  const std::size_t dot = isFolder ? std::u16string::npos : stem.rfind(u'.');
  const std::u16string ext = dot == std::u16string::npos ? std::u16string() : stem.substr(dot);
  const std::u16string base = dot == std::u16string::npos ? stem : stem.substr(0, dot);
  const std::size_t limit = isFolder ? kJolietMaxUnits : kJolietMaxUnits - 2;
  const std::string digits = "~" + std::to_string(number);
  const std::u16string tail(digits.begin(), digits.end());
  const std::size_t room = limit - std::min(limit, tail.size() + ext.size());
  std::u16string candidate = CutUnits(base, room) + tail + ext;
  if (!isFolder) candidate += u";1";
  return candidate;
}

}  // namespace

bool IsJolietForbidden(char16_t c) {
  return c < 0x20 || c == u'*' || c == u'/' || c == u':' || c == u';' || c == u'?' || c == u'\\';
}

std::u16string JolietLabel(const std::u16string& label) {
  std::u16string cut = CutUnits(label, kJolietLabelUnits);
  while (!cut.empty() && cut.back() == u' ') cut.pop_back();
  return cut;
}

// Both names are made in place, without copies of their parts: an image plan
// makes two per file.
std::string LevelOneName(const std::u16string& name, bool isFolder) {
  if (isFolder) {
    std::string base = MapLevelOne(name, 8);
    return base.empty() ? "_" : base;
  }
  const std::size_t dot = name.rfind(u'.');
  std::string recorded = MapLevelOne(name.data(), dot == std::u16string::npos ? name.size() : dot, 8);
  if (recorded.empty()) recorded = "_";
  recorded += '.';
  if (dot != std::u16string::npos) recorded += MapLevelOne(name.data() + dot + 1, name.size() - dot - 1, 3);
  recorded += ";1";
  return recorded;
}

std::u16string JolietName(const std::u16string& name, bool isFolder) {
  std::u16string mapped = name;
  for (char16_t& c : mapped) {
    if (IsJolietForbidden(c)) c = u'_';
  }
  if (mapped.empty()) mapped.assign(1, u'_');
  const std::size_t limit = isFolder ? kJolietMaxUnits : kJolietMaxUnits - 2;
  if (mapped.size() > limit) mapped = CutKeepingExtension(mapped, limit);
  if (!isFolder) mapped += u";1";
  return mapped;
}

namespace {

// How faithfully a side records a name: 0 unchanged, 1 changed only in case
// (level 1 holds no lower case), 2 with characters replaced or cut.
int LevelOneFidelity(const std::u16string& name, const std::string& recorded, bool isFolder) {
  std::string_view shown = recorded;
  if (!isFolder) {
    shown = shown.substr(0, shown.find(';'));
    if (!shown.empty() && shown.back() == '.') shown.remove_suffix(1);
  }
  if (shown.size() != name.size()) return 2;
  int fidelity = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == static_cast<unsigned char>(shown[i])) continue;
    if (c >= u'a' && c <= u'z' && c - u'a' + 'A' == shown[i]) {
      fidelity = 1;
      continue;
    }
    return 2;
  }
  return fidelity;
}

int JolietFidelity(const std::u16string& name, const std::u16string& recorded, bool isFolder) {
  const std::size_t length = isFolder ? recorded.size() : recorded.size() - 2;
  return recorded.compare(0, length, name) == 0 && length == name.size() ? 0 : 1;
}

// The name a reader shows for a recorded one: without the version, and on the
// primary side without the dot of an empty extension. Two entries of a
// directory must differ in it, a file and a folder too.
std::string_view LevelOneShown(std::string_view recorded) {
  recorded = recorded.substr(0, recorded.find(';'));
  if (!recorded.empty() && recorded.back() == '.') recorded.remove_suffix(1);
  return recorded;
}

std::u16string_view JolietShown(std::u16string_view recorded) {
  const std::size_t semicolon = recorded.find(u';');
  return semicolon == std::u16string_view::npos ? recorded : recorded.substr(0, semicolon);
}

// The numbers of one family of numbered names that are known to be taken.
// A family is every wanted name whose candidates for the numbers of one count
// of digits are the same strings ("IMG_0001.JPG;1" and "IMG_0500.JPG;1" both
// try "IMG_1000.JPG;1" ... "IMG_9999.JPG;1"), so what one wanted name found
// taken is skipped by all the others. Names are only ever added to a folder,
// so a number once taken stays taken.
class TakenNumbers {
 public:
  // The first number at or after `number` not known to be taken.
  unsigned Next(unsigned number) {
    unsigned last = number;
    for (auto it = after_.find(last); it != after_.end(); it = after_.find(last)) last = it->second;
    // Every number passed on the way now leads straight to the end of the run.
    while (number != last) {
      const auto it = after_.find(number);
      number = it->second;
      it->second = last;
    }
    return last;
  }
  void Take(unsigned number) { after_[number] = number + 1; }

 private:
  std::unordered_map<unsigned, unsigned> after_;  // taken number => a later number, all between taken
};

unsigned DigitsOf(unsigned number) {
  unsigned digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// Hands out the names of one side: every wanted name to the most faithful of
// the entries that want it, then numbered names to the rest in entry order,
// each the candidate of the lowest number whose name no entry holds yet. The
// numbers are looked up by family (TakenNumbers), so a folder of n entries
// costs O(n log n) however many collide, and however many wanted names share
// their numbered candidates.
template <class Name, class Shown, class Candidate>
std::vector<Name> Assign(const std::vector<NameRequest>& entries, std::vector<Name> wanted,
                         const std::vector<int>& fidelity, Shown shown, Candidate candidate) {
  std::vector<std::size_t> byFidelity(entries.size());
  for (std::size_t i = 0; i < byFidelity.size(); ++i) byFidelity[i] = i;
  std::stable_sort(byFidelity.begin(), byFidelity.end(),
                   [&fidelity](std::size_t a, std::size_t b) { return fidelity[a] < fidelity[b]; });
  std::unordered_set<Name> taken;  // as shown
  taken.reserve(entries.size());
  std::vector<bool> numbered(entries.size(), false);
  for (std::size_t i : byFidelity) numbered[i] = !taken.insert(Name(shown(wanted[i]))).second;
  // A family is named by its candidate for the first number of its digits,
  // and the count of digits after a 0 (which no name holds).
  std::unordered_map<Name, TakenNumbers> families;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!numbered[i]) continue;
    const bool isFolder = entries[i].isFolder;
    Name chosen;
    // At most 10^8 numbers fit in a level 1 base of 8 characters; a directory never holds that many entries.
    for (unsigned first = 1, number = 1; chosen.empty(); first *= 10) {
      const unsigned digits = DigitsOf(first);
      Name key = candidate(wanted[i], isFolder, first);
      key.push_back(0);
      key.push_back(static_cast<typename Name::value_type>('0' + digits));
      TakenNumbers& family = families[key];
      const std::uint64_t end = std::uint64_t{first} * 10;
      for (number = family.Next(number); number < end; number = family.Next(number + 1)) {
        Name named = candidate(wanted[i], isFolder, number);
        family.Take(number);
        if (taken.insert(Name(shown(named))).second) {
          chosen = std::move(named);
          break;
        }
      }
    }
    wanted[i] = std::move(chosen);
  }
  return wanted;
}

}  // namespace

std::vector<RecordedName> NameDirectory(const std::vector<NameRequest>& entries) {
  std::vector<std::string> levelOne;
  std::vector<std::u16string> joliet;
  std::vector<int> levelOneFidelity, jolietFidelity;
  for (const NameRequest& entry : entries) {
    levelOne.push_back(LevelOneName(entry.name, entry.isFolder));
    joliet.push_back(JolietName(entry.name, entry.isFolder));
    levelOneFidelity.push_back(LevelOneFidelity(entry.name, levelOne.back(), entry.isFolder));
    jolietFidelity.push_back(JolietFidelity(entry.name, joliet.back(), entry.isFolder));
  }
  levelOne = Assign(entries, std::move(levelOne), levelOneFidelity, LevelOneShown, LevelOneCandidate);
  joliet = Assign(entries, std::move(joliet), jolietFidelity, JolietShown, JolietCandidate);
  std::vector<RecordedName> names(entries.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i].levelOne = std::move(levelOne[i]);
    names[i].joliet = std::move(joliet[i]);
  }
  return names;
}

namespace {

// The parts of a recorded name "BASE.EXT;VERSION", as views into it: the
// version after the first ';', the extension after the first '.' before it.
struct LevelOneParts {
  std::string_view base, ext, version;
};
LevelOneParts PartsOf(std::string_view name) {
  LevelOneParts parts;
  const std::size_t semicolon = name.find(';');
  if (semicolon != std::string_view::npos) parts.version = name.substr(semicolon + 1);
  const std::string_view rest = name.substr(0, semicolon);
  const std::size_t dot = rest.find('.');
  parts.base = rest.substr(0, dot);
  if (dot != std::string_view::npos) parts.ext = rest.substr(dot + 1);
  return parts;
}

// <0, 0 or >0 as `a` sorts before, with or after `b` when the shorter one is
// padded with spaces to the other's length; bytes compare unsigned.
int ComparePadded(std::string_view a, std::string_view b) {
  const std::size_t width = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < width; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

// Compared in place: a directory of n records sorts with n log n comparisons,
// and a comparison that made copies of the parts cost more than the rest of the plan.
bool LevelOneLess(const std::string& a, const std::string& b) {
  const LevelOneParts x = PartsOf(a);
  const LevelOneParts y = PartsOf(b);
  if (const int base = ComparePadded(x.base, y.base); base != 0) return base < 0;
  if (const int ext = ComparePadded(x.ext, y.ext); ext != 0) return ext < 0;
  // Higher versions come first.
  return x.version > y.version;
}

bool JolietLess(const std::u16string& a, const std::u16string& b) { return a < b; }

std::vector<std::uint8_t> LevelOneIdentifier(const std::string& name) {
  return std::vector<std::uint8_t>(name.begin(), name.end());
}

std::vector<std::uint8_t> JolietIdentifier(const std::u16string& name) {
  std::vector<std::uint8_t> out(name.size() * 2);
  for (std::size_t i = 0; i < name.size(); ++i) Put16BE(out.data() + 2 * i, name[i]);
  return out;
}

std::size_t DirectoryRecordLength(std::size_t identifierLength) {
  return sizeof(DirectoryRecord) + identifierLength + (identifierLength % 2 == 0 ? 1 : 0);
}

std::size_t PutDirectoryRecord(std::uint8_t* out, const std::vector<std::uint8_t>& identifier, std::uint32_t extent,
                               std::uint32_t length, bool isFolder, std::int64_t timestamp) {
  const std::size_t recordLength = DirectoryRecordLength(identifier.size());
  DirectoryRecord record{};
  record.length_of_directory_record[0] = static_cast<std::uint8_t>(recordLength);
  record.extended_attribute_record_length[0] = 0;
  PutBoth32(record.location_of_extent, extent);
  PutBoth32(record.data_length, length);
  PutDate7(record.recording_date_and_time, timestamp);
  record.file_flags[0] = isFolder ? 0x02 : 0x00;
  record.file_unit_size[0] = 0;  // not interleaved
  record.interleave_gap_size[0] = 0;
  PutBoth16(record.volume_sequence_number, 1);
  record.length_of_file_identifier[0] = static_cast<std::uint8_t>(identifier.size());
  std::memcpy(out, &record, sizeof(record));
  std::memcpy(out + sizeof(record), identifier.data(), identifier.size());
  return recordLength;
}

std::size_t PathTableRecordLength(std::size_t identifierLength) {
  return sizeof(PathTableRecord) + identifierLength + (identifierLength % 2 == 1 ? 1 : 0);
}

std::size_t PutPathTableRecord(std::uint8_t* out, const std::vector<std::uint8_t>& identifier, std::uint32_t extent,
                               std::uint16_t parentNumber, bool bigEndian) {
  PathTableRecord record{};
  record.length_of_directory_identifier[0] = static_cast<std::uint8_t>(identifier.size());
  record.extended_attribute_record_length[0] = 0;
  if (bigEndian) {
    Put32BE(record.location_of_extent, extent);
    Put16BE(record.parent_directory_number, parentNumber);
  } else {
    Put32LE(record.location_of_extent, extent);
    Put16LE(record.parent_directory_number, parentNumber);
  }
  std::memcpy(out, &record, sizeof(record));
  std::memcpy(out + sizeof(record), identifier.data(), identifier.size());
  return PathTableRecordLength(identifier.size());
}

std::string LevelOneLabel(const std::u16string& label) { return MapLevelOne(label, kLevelOneLabelCharacters); }

std::u16string ACharacters(const std::u16string& text) {
  static constexpr char16_t kOthers[] = u" !\"%&'()*+,-./:;<=>?_";
  std::u16string mapped;
  for (char16_t c : text) {
    if (c >= u'a' && c <= u'z') {
      mapped += static_cast<char16_t>(c - u'a' + u'A');
    } else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               std::u16string_view(kOthers).find(c) != std::u16string_view::npos) {
      mapped += c;
    } else if (c < 0xDC00 || c > 0xDFFF) {  // a pair of surrogates is one character
      mapped += u'_';
    }
  }
  return mapped;
}

void WriteVolumeDescriptor(std::uint8_t* sector, const VolumeInfo& info) {
  const bool joliet = info.joliet;
  VolumeDescriptor d{};
  d.volume_descriptor_type[0] = joliet ? 2 : 1;
  std::memcpy(d.standard_identifier, "CD001", 5);
  d.volume_descriptor_version[0] = 1;
  // The primary descriptor holds a-characters; Joliet records the texts as they are.
  const auto text = [joliet](const std::u16string& given) { return joliet ? given : ACharacters(given); };
  PutText(d.system_identifier, sizeof(d.system_identifier), text(info.ids.system), joliet);
  if (joliet) {
    PutText(d.volume_identifier, sizeof(d.volume_identifier), JolietLabel(info.label), true);
  } else {
    const std::string label = LevelOneLabel(info.label);
    PutText(d.volume_identifier, sizeof(d.volume_identifier), std::u16string(label.begin(), label.end()), false);
  }
  PutBoth32(d.volume_space_size, info.volumeSectors);
  if (joliet) {
    // UCS-2 level 3 escape sequence: what marks this descriptor as Joliet.
    d.escape_sequences[0] = 0x25;
    d.escape_sequences[1] = 0x2F;
    d.escape_sequences[2] = 0x45;
  }
  PutBoth16(d.volume_set_size, info.ids.volumeSetSize);
  PutBoth16(d.volume_sequence_number, info.ids.volumeSequenceNumber);
  PutBoth16(d.logical_block_size, static_cast<std::uint16_t>(burner::kSectorSize));
  PutBoth32(d.path_table_size, info.pathTableSize);
  Put32LE(d.location_of_type_l_path_table, info.pathTableL);
  Put32BE(d.location_of_type_m_path_table, info.pathTableM);
  const std::vector<std::uint8_t> self{0};
  PutDirectoryRecord(d.root_directory_record, self, info.rootExtent, info.rootLength, true, info.rootTime);
  PutText(d.volume_set_identifier, sizeof(d.volume_set_identifier), text(info.ids.volumeSet), joliet);
  PutText(d.publisher_identifier, sizeof(d.publisher_identifier), text(info.ids.publisher), joliet);
  PutText(d.data_preparer_identifier, sizeof(d.data_preparer_identifier), text(info.ids.dataPreparer), joliet);
  PutText(d.application_identifier, sizeof(d.application_identifier), text(info.ids.application), joliet);
  PutText(d.copyright_file_identifier, sizeof(d.copyright_file_identifier), u"", joliet);
  PutText(d.abstract_file_identifier, sizeof(d.abstract_file_identifier), u"", joliet);
  PutText(d.bibliographic_file_identifier, sizeof(d.bibliographic_file_identifier), u"", joliet);
  PutDate17(d.volume_creation_date_and_time, info.timestamp, false);
  PutDate17(d.volume_modification_date_and_time, info.timestamp, false);
  PutDate17(d.volume_expiration_date_and_time, 0, true);
  PutDate17(d.volume_effective_date_and_time, 0, true);
  d.file_structure_version[0] = 1;
  std::memcpy(sector, &d, sizeof(d));
}

void WriteTerminator(std::uint8_t* sector) {
  VolumeDescriptorSetTerminator d{};
  d.volume_descriptor_type[0] = 255;
  std::memcpy(d.standard_identifier, "CD001", 5);
  d.volume_descriptor_version[0] = 1;
  std::memcpy(sector, &d, sizeof(d));
}

}  // namespace quarn::datadisc::iso9660
