/*
 * Reads a disc image held in memory through its ISO 9660, Joliet and UDF structures, and checks
 * each of them against the others and against the image length. Parser gathers labels, paths,
 * extents and times in a ParsedImage and notes problems as text in its error list, so one run can
 * report many of them. The DVD-Video helpers further down patch sector pointers in IFO and BUP
 * files on disk, or follow those pointers through an image. CheckPlayerSectors needs the
 * ParsedImage that ParseImage built from the same bytes, because it compares the pointers with the
 * UDF file positions. The remaining functions read and write whole files, compute the tag CRC and
 * generate repeatable test content.
 */
#include "support/ImageCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>

namespace testsupport {

namespace {

constexpr std::uint32_t kSector = 2048;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  // The top byte is widened to unsigned before the shift, since a value of 0x80 or more shifted by
  // 24 does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t U64(const std::uint8_t* p) { return U32(p) | (static_cast<std::uint64_t>(U32(p + 4)) << 32); }
std::uint32_t B32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
std::uint16_t B16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

void AppendUtf8(std::string* out, std::uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string Utf16ToUtf8(const std::vector<std::uint16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t code = units[i];
    // A high surrogate joins with the unit after it: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. A high surrogate in last place has no partner and is encoded as it stands.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size()) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(&out, code);
  }
  return out;
}

// A CS0 field (compression id 8 or 16) as UTF-8.
bool DecodeCs0(const std::uint8_t* p, std::size_t length, std::string* out) {
  // Clearing first means a caller sees an empty string after a failed decode, not the text of an
  // earlier field.
  out->clear();
  if (length == 0) return true;
  std::vector<std::uint16_t> units;
  if (p[0] == 8) {
    for (std::size_t i = 1; i < length; ++i) units.push_back(p[i]);
  } else if (p[0] == 16) {
    // After the id byte the name must consist of whole big-endian 16-bit units, so an odd
    // remainder is rejected.
    if ((length - 1) % 2 != 0) return false;
    for (std::size_t i = 1; i + 1 < length; i += 2) units.push_back(static_cast<std::uint16_t>((p[i] << 8) | p[i + 1]));
  } else {
    return false;
  }
  *out = Utf16ToUtf8(units);
  return true;
}

// ISO 9660 9.3 order of two level 1 identifiers "BASE.EXT;V": base names
// compared as if padded with spaces, then extensions the same way.
// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // The year is counted from March, which puts the leap day at its very end; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are lowered by 399 first to round down: year
  // -1 falls in era -1, not era 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
  // April, 61 for May. The unsigned wrap of adding -3 cancels out for months above 2.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 moves day zero to 1970-01-01. That date gives
  // era 4 and day 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

std::int64_t Seconds(std::int64_t year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

// ECMA-119 9.1.5: years since 1900, month, day, hour, minute, second, offset in 15-minute steps.
std::int64_t IsoRecordTime(const std::uint8_t* d) {
  // The offset byte is signed and is subtracted to reach UTC: a value of 4 means one hour ahead,
  // so 3600 seconds come off.
  return Seconds(1900 + d[0], d[1], d[2], d[3], d[4], d[5]) - static_cast<std::int8_t>(d[6]) * 15 * 60;
}

// ECMA-167 1/7.3: type and a 12-bit signed offset in minutes, then year (16 bits) to second.
std::int64_t UdfTime(const std::uint8_t* t) {
  const int typeAndZone = U16(t);
  int offset = typeAndZone & 0x0FFF;
  // Sign-extends the 12-bit field by hand: 0xFC4 is 4036, which becomes -60 minutes.
  if (offset >= 0x800) offset -= 0x1000;
  if (offset == -2047) offset = 0;  // no offset given
  // Subtracting the offset yields UTC seconds, the same scale as IsoRecordTime, so times from both
  // file systems can be compared. Fractions of a second are not read.
  return Seconds(static_cast<std::int16_t>(U16(t + 2)), t[4], t[5], t[6], t[7], t[8]) - offset * 60;
}

// Drops the version, splits at the first dot and pads the shorter part with spaces before
// comparing. Thus A.TXT sorts before A-B.TXT, because a space is below '-', although a plain byte
// comparison would put the '.' after it. Identifiers that differ just in version count as equal,
// and the result is then false both ways.
bool IsoBefore(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  auto parts = [](const std::vector<std::uint8_t>& id) {
    std::string text(id.begin(), id.end());
    text = text.substr(0, text.find(';'));
    const std::size_t dot = text.find('.');
    return std::make_pair(text.substr(0, dot), dot == std::string::npos ? std::string() : text.substr(dot + 1));
  };
  auto pad = [](std::string x, std::size_t n) {
    x.append(n > x.size() ? n - x.size() : 0, ' ');
    return x;
  };
  const auto [baseA, extA] = parts(a);
  const auto [baseB, extB] = parts(b);
  const std::size_t nb = std::max(baseA.size(), baseB.size());
  if (pad(baseA, nb) != pad(baseB, nb)) return pad(baseA, nb) < pad(baseB, nb);
  const std::size_t ne = std::max(extA.size(), extB.size());
  return pad(extA, ne) < pad(extB, ne);
}

// Collects everything into one result_ during a single Run. The image is held by reference, so it
// must outlive the parser.
class Parser {
 public:
  explicit Parser(const std::vector<std::uint8_t>& image) : image_(image) {}

  ParsedImage Run() {
    // The sector count has to be set before any parsing, because Sector checks its bounds against
    // it. An incomplete last sector is not counted.
    result_.totalSectors = static_cast<std::uint32_t>(image_.size() / kSector);
    if (image_.size() % kSector != 0) Error("image length is not a whole number of sectors");
    // At least 258 sectors guarantee that sectors 16 to 21, 256 and a separate last sector exist.
    // ParseIso and ParseUdf use those pointers without a null check, so this early return must
    // stay ahead of them.
    if (result_.totalSectors < 258) {
      Error("image too short for a UDF anchor at 256");
      return result_;
    }
    ParseIso(false);
    ParseIso(true);
    ParseUdf();
    return result_;
  }

 private:
  // Returns null past the last whole sector. A non-null pointer is good for kSector bytes, and
  // callers must fetch again to go beyond that.
  const std::uint8_t* Sector(std::uint32_t sector) {
    if (sector >= result_.totalSectors) return nullptr;
    return image_.data() + static_cast<std::size_t>(sector) * kSector;
  }
  void Error(const std::string& text) { result_.errors.push_back(text); }
  // Keeps a running maximum, so sectors may be reported in any order and more than once.
  void Metadata(std::uint32_t sector) { result_.lastMetadataSector = std::max(result_.lastMetadataSector, sector); }

  // Checks an ECMA-167 tag; `location` is what the tag must record.
  bool Tag(const std::uint8_t* d, std::uint16_t id, std::uint32_t location, const std::string& what,
           std::size_t available) {
    // The checksum is the sum modulo 256 of the 16 tag bytes, leaving out byte 4, where the
    // checksum itself is stored.
    std::uint8_t sum = 0;
    for (int i = 0; i < 16; ++i) {
      if (i != 4) sum = static_cast<std::uint8_t>(sum + d[i]);
    }
    bool ok = true;
    if (U16(d) != id) {
      Error(what + ": tag identifier " + std::to_string(U16(d)) + ", expected " + std::to_string(id));
      // A wrong identifier ends the check, since the bytes then belong to some other structure. A
      // wrong checksum, version, CRC or location is noted and the remaining checks still run.
      return false;
    }
    if (d[4] != sum) {
      Error(what + ": tag checksum wrong");
      ok = false;
    }
    if (U16(d + 2) != 2) {
      Error(what + ": descriptor version " + std::to_string(U16(d + 2)));
      ok = false;
    }
    const std::size_t crcLength = U16(d + 10);
    // Must come before the CRC is computed, which reads crcLength bytes after the tag. For a whole
    // sector the largest accepted length is 2048 - 16 = 2032.
    if (16 + crcLength > available) {
      Error(what + ": CRC length runs past the descriptor");
      return false;
    }
    if (EcmaCrc(d + 16, crcLength) != U16(d + 8)) {
      Error(what + ": CRC wrong");
      ok = false;
    }
    // Callers pass an absolute sector for volume structures and a block counted from the partition
    // start for structures inside the partition.
    if (U32(d + 12) != location) {
      Error(what + ": tag location " + std::to_string(U32(d + 12)) + ", expected " + std::to_string(location));
      ok = false;
    }
    return ok;
  }

  // Handles one descriptor per call: it checks the header, walks the directory tree into the file
  // map, then holds both path tables against the folders found by that walk.
  void ParseIso(bool joliet) {
    const std::uint32_t at = joliet ? 17 : 16;
    const std::uint8_t* pvd = Sector(at);
    const std::string side = joliet ? "Joliet" : "ISO 9660";
    if (pvd[0] != (joliet ? 2 : 1) || std::string(pvd + 1, pvd + 6) != "CD001") {
      Error(side + ": no volume descriptor at sector " + std::to_string(at));
      return;
    }
    Metadata(at);
    // Accepts the escape sequences %/@, %/C and %/E, which stand for the three UCS-2 levels of
    // Joliet.
    if (joliet && !(pvd[88] == 0x25 && pvd[89] == 0x2F && (pvd[90] == 0x40 || pvd[90] == 0x43 || pvd[90] == 0x45))) {
      Error("Joliet: escape sequence missing");
    }
    const std::uint8_t* term = Sector(18);
    // Both descriptors share one terminator, so it is checked on the first pass alone to avoid
    // reporting it twice.
    if (!joliet && (term[0] != 255 || std::string(term + 1, term + 6) != "CD001")) Error("no terminator at 18");
    const std::uint32_t volume = U32(pvd + 80);
    if (B32(pvd + 84) != volume) Error(side + ": volume space size halves differ");
    if (!joliet) result_.isoVolumeSectors = volume;
    if (volume != result_.totalSectors) Error(side + ": volume space size differs from image length");
    std::string label;
    if (joliet) {
      std::vector<std::uint16_t> units;
      // The 32 label bytes are 16 big-endian units; trailing spaces and zeros are removed further
      // down for both kinds of label.
      for (int i = 0; i < 32; i += 2) units.push_back(B16(pvd + 40 + i));
      label = Utf16ToUtf8(units);
    } else {
      label.assign(pvd + 40, pvd + 72);
    }
    while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
    (joliet ? result_.jolietLabel : result_.isoLabel) = label;

    // Directory walk, then the path tables must list the same folders at the same extents.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::vector<std::uint8_t>>> folders;  // extent -> parent, id
    std::map<std::string, ImageExtent>& files = joliet ? result_.joliet : result_.iso;
    const std::uint8_t* root = pvd + 156;
    // The root's own record sits inside the volume descriptor, and its time field has the same
    // layout as in any directory record.
    if (!joliet) result_.isoRootTime = IsoRecordTime(root + 18);
    std::set<std::uint32_t> visited;
    std::function<void(std::uint32_t, std::uint32_t, std::uint32_t, const std::string&, int)> walk =
        [&](std::uint32_t extent, std::uint32_t length, std::uint32_t parentExtent, const std::string& path,
            int depth) {
          // The extent is marked as visited before its children are read, so a folder that leads
          // back to itself stops here. The depth limit also bounds the recursion for long chains
          // of distinct extents.
          if (!visited.insert(extent).second || depth > 64) {
            Error(side + ": directory loop at " + path);
            return;
          }
          // Rounds up to whole sectors: a length of 2048 gives one sector, 2049 gives two.
          for (std::uint32_t s = 0; s < (length + kSector - 1) / kSector; ++s) Metadata(extent + s);
          std::uint32_t offset = 0;
          int index = 0;
          std::vector<std::uint8_t> previous;
          while (offset < length) {
            const std::uint8_t* sector = Sector(extent + offset / kSector);
            if (sector == nullptr) {
              Error(side + ": directory " + path + " outside the image");
              return;
            }
            const std::uint8_t* r = sector + offset % kSector;
            // Records do not cross sectors, so a zero length byte means the rest of this sector is
            // padding. The offset jumps to the next boundary, for example from 2000 to 2048. This
            // also keeps the loop from standing still on a zero length.
            if (r[0] == 0) {
              offset = (offset / kSector + 1) * kSector;
              continue;
            }
            if (offset % kSector + r[0] > kSector) {
              Error(side + ": record crosses a sector in " + path);
              return;
            }
            const std::uint32_t childExtent = U32(r + 2);
            const std::uint32_t childLength = U32(r + 10);
            // Numbers are stored twice, little-endian first and then big-endian, and both copies
            // must agree.
            if (B32(r + 6) != childExtent || B32(r + 14) != childLength) Error(side + ": both-endian halves differ");
            const std::uint8_t nameLength = r[32];
            std::vector<std::uint8_t> id(r + 33, r + 33 + nameLength);
            const bool isFolder = (r[25] & 0x02) != 0;
            // The first two records must be the folder itself, named by byte 0, and its parent,
            // named by byte 1. They are checked but not added to the file map. The root counts as
            // its own parent.
            if (index == 0) {
              if (!(nameLength == 1 && id[0] == 0 && childExtent == extent)) Error(side + ": bad '.' in " + path);
            } else if (index == 1) {
              if (!(nameLength == 1 && id[0] == 1 && childExtent == parentExtent))
                Error(side + ": bad '..' in " + path);
            } else {
              // Index 2 is the first real entry and has nothing before it to compare with. The
              // order is strict, so a repeated identifier is reported too. Joliet names are
              // big-endian, so comparing raw bytes also compares their code units in order.
              if (index > 2 && !(joliet ? previous < id : IsoBefore(previous, id))) {
                Error(side + ": records of " + (path.empty() ? "/" : path) + " are not in ISO 9660 order");
              }
              previous = id;
              std::string name;
              if (joliet) {
                std::vector<std::uint16_t> units;
                for (std::size_t i = 0; i + 1 < id.size(); i += 2) units.push_back(B16(&id[i]));
                name = Utf16ToUtf8(units);
                // Joliet file names lose their ";1" so that their paths have the plain form. ISO
                // 9660 names keep the version, and lookups in that map must include it.
                if (!isFolder && name.size() > 2 && name.compare(name.size() - 2, 2, ";1") == 0) {
                  name.resize(name.size() - 2);
                }
              } else {
                name.assign(id.begin(), id.end());
              }
              const std::string childPath = path + "/" + name;
              if (files.count(childPath) != 0) Error(side + ": two records for " + childPath);
              ImageExtent info{childExtent, childLength, isFolder, 1, IsoRecordTime(r + 18)};
              files[childPath] = info;
              if (isFolder) {
                // Keeps the raw identifier bytes, not the decoded name, because the path tables
                // store the same raw form.
                folders[childExtent] = {extent, id};
                walk(childExtent, childLength, extent, childPath, depth + 1);
              }
            }
            ++index;
            offset += r[0];
          }
        };
    const std::uint32_t rootExtent = U32(root + 2);
    // The path tables list the root under a single zero byte with itself as parent, so it is
    // entered in that form.
    folders[rootExtent] = {rootExtent, {0}};
    walk(rootExtent, U32(root + 10), rootExtent, "", 0);

    const std::uint32_t tableSize = U32(pvd + 132);
    for (int bigEndian = 0; bigEndian < 2; ++bigEndian) {
      // The same table exists twice at separate places: its little-endian copy is located by the
      // field at 140, its big-endian copy by the field at 148. Both have the size read above.
      const std::uint32_t tableSector = bigEndian ? B32(pvd + 148) : U32(pvd + 140);
      std::vector<std::uint32_t> extents;  // by path table number - 1
      std::uint32_t offset = 0;
      while (offset < tableSize) {
        const std::uint8_t* sector = Sector(tableSector + offset / kSector);
        if (sector == nullptr) break;
        Metadata(tableSector + offset / kSector);
        // Records may cross sectors; read byte by byte through a copy.
        std::vector<std::uint8_t> record;
        // Looks up the sector for every byte, so a record may span two sectors. Bytes outside the
        // image read as zero.
        auto byteAt = [&](std::uint32_t o) {
          const std::uint8_t* s = Sector(tableSector + o / kSector);
          return s == nullptr ? std::uint8_t{0} : s[o % kSector];
        };
        const std::uint8_t idLength = byteAt(offset);
        // Eight fixed bytes, the identifier and a pad byte if its length is odd: a 5-byte
        // identifier takes 8 + 5 + 1 = 14 bytes.
        const std::uint32_t recordLength = 8 + idLength + (idLength % 2);
        for (std::uint32_t i = 0; i < recordLength; ++i) record.push_back(byteAt(offset + i));
        const std::uint32_t extent = bigEndian ? B32(&record[2]) : U32(&record[2]);
        const std::uint16_t parent = bigEndian ? B16(&record[6]) : U16(&record[6]);
        std::vector<std::uint8_t> id(record.begin() + 8, record.begin() + 8 + idLength);
        // The order of these checks matters. Parent numbers start at 1 and must name a record
        // already listed, so the third record may give 1 or 2; the first record is the root and
        // gives 1. Only once that range holds is extents[parent - 1] read and compared with the
        // parent found by the directory walk.
        auto found = folders.find(extent);
        if (found == folders.end()) {
          Error(side + ": path table names a folder at " + std::to_string(extent) + " that no directory lists");
        } else if (found->second.second != id) {
          Error(side + ": path table identifier differs for folder at " + std::to_string(extent));
        } else if (parent == 0 || parent > extents.size() + (extents.empty() ? 1 : 0)) {
          Error(side + ": path table parent number out of order");
        } else if (extents.empty() ? extent != rootExtent : extents[parent - 1] != found->second.first) {
          Error(side + ": path table parent differs for folder at " + std::to_string(extent));
        }
        // Added even after an error, so that the numbering of later records does not shift.
        extents.push_back(extent);
        offset += recordLength;
      }
      // Catches folders that the walk found but the table leaves out, which the checks on single
      // records cannot see.
      if (extents.size() != folders.size()) {
        Error(side + ": path table lists " + std::to_string(extents.size()) + " folders, directories " +
              std::to_string(folders.size()));
      }
    }
  }

  // Follows the chain from the anchors to the volume descriptors, then to the file set and the
  // root folder. Each step takes its position from the one before, so an unreadable link ends the
  // parse early with the results gathered so far.
  void ParseUdf() {
    const char* vrs[3] = {"BEA01", "NSR02", "TEA01"};
    for (int i = 0; i < 3; ++i) {
      const std::uint8_t* s = Sector(19 + i);
      if (std::string(s + 1, s + 6) != vrs[i]) Error(std::string("volume recognition: no ") + vrs[i]);
    }
    const std::uint32_t last = result_.totalSectors - 1;
    std::uint32_t mainAt = 0, mainLength = 0, reserveAt = 0, reserveLength = 0;
    for (std::uint32_t anchor : {256u, last}) {
      const std::uint8_t* a = Sector(anchor);
      // The anchor in the last sector is left out of the metadata maximum, as it would otherwise
      // always push that maximum to the end of the image. Passing 0 changes nothing.
      Metadata(anchor == 256 ? 256 : 0);
      if (!Tag(a, 2, anchor, "anchor at " + std::to_string(anchor), kSector)) return;
      if (anchor == 256) {
        mainLength = U32(a + 16);
        mainAt = U32(a + 20);
        reserveLength = U32(a + 24);
        reserveAt = U32(a + 28);
      } else if (U32(a + 20) != mainAt || U32(a + 28) != reserveAt) {
        Error("the two anchors differ");
      }
    }
    std::vector<std::vector<std::uint8_t>> sequences[2];
    std::uint32_t lvidAt = 0;
    std::uint32_t fsdBlock = 0;
    for (int copy = 0; copy < 2; ++copy) {
      const std::uint32_t at = copy == 0 ? mainAt : reserveAt;
      const std::uint32_t length = copy == 0 ? mainLength : reserveLength;
      bool terminated = false;
      for (std::uint32_t s = at; s < at + length / kSector; ++s) {
        const std::uint8_t* d = Sector(s);
        if (d == nullptr) break;
        Metadata(s);
        const std::uint16_t id = U16(d);
        // The descriptor's own identifier is passed as the expected one, so any type is accepted
        // here while checksum, version, CRC and location are still verified.
        if (!Tag(d, id, s, "volume descriptor at " + std::to_string(s), kSector)) break;
        // Stores the body without its tag, because the tag records the sector and so differs
        // between the main and reserve copies. Tag has already confirmed that this length stays
        // within the sector.
        sequences[copy].emplace_back(d + 16, d + 16 + U16(d + 10));
        if (id == 8) {
          terminated = true;
          break;
        }
        // The reserve copy serves just for the comparison below; values are taken from the main
        // sequence.
        if (copy != 0) continue;
        if (id == 1) {
          // The last byte of a fixed-size string field holds the number of bytes in use: the field
          // is 32 bytes at 24, so its length is at 55. The logical volume label works the same
          // way, with 128 bytes at 84.
          DecodeCs0(d + 24, d[24 + 31], &result_.udfPrimaryLabel);
        } else if (id == 5) {
          result_.partitionStart = U32(d + 188);
          result_.partitionLength = U32(d + 192);
          if (std::string(d + 25, d + 31) != "+NSR02") Error("partition contents are not +NSR02");
        } else if (id == 6) {
          if (U32(d + 212) != kSector) Error("logical block size is not 2048");
          if (std::string(d + 217, d + 236) != "*OSTA UDF Compliant") Error("domain is not OSTA UDF");
          if (U16(d + 216 + 24) != 0x0102) Error("UDF revision is not 1.02");
          // This is a block number relative to the partition start, which may come from another
          // descriptor, so it is added only after the sequences are read.
          fsdBlock = U32(d + 248 + 4);
          lvidAt = U32(d + 436);
          DecodeCs0(d + 84, d[84 + 127], &result_.udfLabel);
          if (!(d[440] == 1 && d[441] == 6)) Error("partition map is not type 1");
        }
      }
      if (!terminated) Error("volume descriptor sequence without terminator");
    }
    if (sequences[0] != sequences[1]) Error("main and reserve volume descriptor sequences differ");
    const std::uint8_t* lvid = Sector(lvidAt);
    if (lvid == nullptr || !Tag(lvid, 9, lvidAt, "integrity descriptor", kSector)) return;
    Metadata(lvidAt);
    if (U32(lvid + 28) != 1) Error("logical volume not closed");
    if (result_.partitionStart + result_.partitionLength > result_.totalSectors) Error("partition past the image");

    // Block numbers in file set, file entries and allocation descriptors count from here; adding p
    // turns them into image sectors.
    const std::uint32_t p = result_.partitionStart;
    const std::uint8_t* fsd = Sector(p + fsdBlock);
    if (fsd == nullptr || !Tag(fsd, 256, fsdBlock, "file set descriptor", kSector)) return;
    Metadata(p + fsdBlock);
    const std::uint32_t rootBlock = U32(fsd + 400 + 4);
    // Starts at the largest value so that std::min works from the first file on. It keeps this
    // value if the tree holds no file with content.
    result_.firstDataSector = 0xFFFFFFFFu;
    std::set<std::uint32_t> visited;
    std::function<void(std::uint32_t, std::uint32_t, const std::string&)> walkFolder;
    // Reads a file entry; returns its extent (first sector absolute, information length).
    auto readEntry = [&](std::uint32_t block, const std::string& path, bool* isFolder, ImageExtent* extent) {
      const std::uint8_t* fe = Sector(p + block);
      if (fe == nullptr || !Tag(fe, 261, block, "file entry of " + path, kSector)) return false;
      Metadata(p + block);
      *isFolder = fe[27] == 4;
      if (!(*isFolder) && fe[27] != 5) Error("file entry of " + path + ": file type " + std::to_string(fe[27]));
      if ((U16(fe + 34) & 7) != 0) Error("file entry of " + path + ": not short allocation descriptors");
      const std::uint64_t size = U64(fe + 56);
      const std::uint32_t eaLength = U32(fe + 168);
      const std::uint32_t adLength = U32(fe + 172);
      extent->size = size;
      extent->time = UdfTime(fe + 84);
      extent->isFolder = *isFolder;
      extent->extents = static_cast<int>(adLength / 8);
      std::uint64_t covered = 0;
      std::uint32_t expectNext = 0;
      for (std::uint32_t i = 0; i < adLength / 8; ++i) {
        // The allocation descriptors begin after the 176 fixed bytes and the extended attributes,
        // whose length varies. Short descriptors take 8 bytes each.
        const std::uint8_t* ad = fe + 176 + eaLength + 8 * i;
        // The top two bits of the length field give the extent type, where 0 means recorded and
        // allocated; the lower 30 bits are the length in bytes.
        const std::uint32_t length = U32(ad) & 0x3FFFFFFF;
        const std::uint32_t position = U32(ad + 4);
        if ((U32(ad) >> 30) != 0) Error("file entry of " + path + ": extent not recorded");
        if (i == 0) extent->sector = p + position;
        // ImageExtent stores one start sector and a total size, and walkFolder reads folders
        // straight through, so a file split over several extents must lie in one run. An extent at
        // block 10 with 5000 bytes takes 3 blocks, so the next must start at 13.
        if (i > 0 && position != expectNext) Error(path + ": extents are not contiguous");
        expectNext = position + (length + kSector - 1) / kSector;
        if (p + expectNext > p + result_.partitionLength) Error(path + ": extent outside the partition");
        covered += length;
      }
      if (covered != size) Error(path + ": extents cover " + std::to_string(covered) + " of " + std::to_string(size));
      if (U64(fe + 64) != (size + kSector - 1) / kSector) Error(path + ": blocks recorded wrong");
      return true;
    };
    // Reads the whole folder into memory before going through its identifiers, since an identifier
    // may cross a sector boundary. Recursion passes the current block on as the parent the child
    // must name.
    walkFolder = [&](std::uint32_t block, std::uint32_t parentBlock, const std::string& path) {
      if (!visited.insert(block).second) {
        Error("UDF folder loop at " + path);
        return;
      }
      bool isFolder = false;
      ImageExtent extent;
      if (!readEntry(block, path.empty() ? "/" : path, &isFolder, &extent)) return;
      // The caller has already put a placeholder for this folder in the map, and its time is
      // filled in here. The root has an empty path and gets no entry.
      if (!path.empty()) result_.udf[path].time = extent.time;
      if (!isFolder) {
        Error(path + " is not a folder");
        return;
      }
      std::vector<std::uint8_t> data;
      for (std::uint32_t s = 0; s < (extent.size + kSector - 1) / kSector; ++s) {
        const std::uint8_t* sector = Sector(extent.sector + s);
        if (sector == nullptr) return;
        Metadata(extent.sector + s);
        data.insert(data.end(), sector, sector + kSector);
      }
      // Cuts the padding of the last sector, so that it is not taken for further identifiers.
      data.resize(extent.size);
      std::size_t offset = 0;
      bool first = true;
      // An identifier has 38 fixed bytes before its variable parts, so a shorter remainder cannot
      // hold one.
      while (offset + 38 <= data.size()) {
        const std::uint8_t* fid = data.data() + offset;
        // The tag names the block in which the identifier starts: at offset 2100 that is the
        // folder's second block, even if the identifier runs on into a third.
        const std::uint32_t tagBlock = extent.sector - p + static_cast<std::uint32_t>(offset / kSector);
        const std::size_t nameLength = fid[19];
        const std::size_t implLength = U16(fid + 36);
        // Rounds up to a multiple of 4: with no implementation data and a 5-byte name, 38 + 5 + 3
        // = 46 becomes 44.
        const std::size_t length = (38 + implLength + nameLength + 3) / 4 * 4;
        if (!Tag(fid, 257, tagBlock, "identifier in " + (path.empty() ? "/" : path), data.size() - offset)) return;
        const std::uint8_t characteristics = fid[18];
        const std::uint32_t icb = U32(fid + 20 + 4);
        // The first identifier must carry the parent bit 0x08 and point to the parent's entry. For
        // the root that is its own block, which is why the first call passes rootBlock twice.
        if (first) {
          if ((characteristics & 0x08) == 0 || icb != parentBlock)
            Error("first identifier of " + path + " is not the parent");
          first = false;
        } else {
          std::string name;
          if (!DecodeCs0(fid + 38 + implLength, nameLength, &name)) Error("bad CS0 name in " + path);
          const std::string childPath = path + "/" + name;
          // Recorded before descending, so a folder comes ahead of its contents and siblings keep
          // the order they have on the disc.
          result_.udfOrder.push_back(childPath);
          if ((characteristics & 0x02) != 0) {
            result_.udf[childPath] = ImageExtent{0, 0, true, 0};
            walkFolder(icb, block, childPath);
          } else {
            bool childIsFolder = false;
            ImageExtent childExtent;
            if (readEntry(icb, childPath, &childIsFolder, &childExtent)) {
              if (childIsFolder) Error(childPath + ": folder entry behind a file identifier");
              // Empty files occupy no data sectors, so they must not lower the first data
              // position.
              if (childExtent.size > 0) {
                result_.firstDataSector = std::min(result_.firstDataSector, childExtent.sector);
              }
              result_.udf[childPath] = childExtent;
            }
          }
        }
        offset += length;
      }
    };
    walkFolder(rootBlock, rootBlock, "");
  }

  const std::vector<std::uint8_t>& image_;
  ParsedImage result_;
};

}  // namespace

// Computes a CRC with polynomial 0x1021, start value 0 and the high bit first. The table is built
// once, on the first call. No input gives 0, and the single byte 0x01 gives table[1] = 0x1021.
std::uint16_t EcmaCrc(const std::uint8_t* data, std::size_t length) {
  static const auto table = [] {
    std::vector<std::uint16_t> t(256);
    for (unsigned i = 0; i < 256; ++i) {
      std::uint16_t v = static_cast<std::uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b) v = static_cast<std::uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1);
      t[i] = v;
    }
    return t;
  }();
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}

// Returns an empty vector if the size cannot be determined, so a missing file looks the same as an
// empty one. The final resize keeps just the bytes actually read.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

ParsedImage ParseImage(const std::vector<std::uint8_t>& image) { return Parser(image).Run(); }

// --- DVD-Video checks on an image ----------------------------------------------

namespace {
constexpr std::size_t kPlayerSector = 2048;
}  // namespace

void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary and closes at the end of this statement, so a following read of the
  // same path sees the new content.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Uses at(), so reading past the end throws std::out_of_range, unlike the pointer-based readers
// above.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b.at(at)) << 24) | (static_cast<std::uint32_t>(b.at(at + 1)) << 16) |
         (static_cast<std::uint32_t>(b.at(at + 2)) << 8) | b.at(at + 3);
}

std::uint16_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

void PutBe32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->at(at + i) = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

// Moves the recorded start of each title set numbered from or higher by the given sectors, in the
// IFO and its BUP alike so that the two stay in step. The files themselves are not moved.
void ShiftTitleSets(const std::filesystem::path& videoTs, int from, std::uint32_t sectors) {
  for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
    std::vector<std::uint8_t> ifo = ReadWholeFile(videoTs / name);
    const std::size_t table = std::size_t{Be32(ifo, 0xC4)} * kPlayerSector;
    for (std::uint16_t t = 0; t < Be16(ifo, table); ++t) {
      // Entries of 12 bytes follow an 8-byte header, so the second one is at table + 20. Byte 6
      // holds the title set number and bytes 8 to 11 its start sector.
      const std::size_t entry = table + 8 + 12u * t;
      if (ifo.at(entry + 6) >= from) PutBe32(&ifo, entry + 8, Be32(ifo, entry + 8) + sectors);
    }
    WriteWholeFile(videoTs / name, ifo);
  }
}

// Both fields move by the same amount, because the title set's end shifts along with its video
// objects. The number is padded to two digits, as in VTS_01_0.IFO.
void ShiftTitleVobs(const std::filesystem::path& videoTs, int number, std::uint32_t sectors) {
  char base[16];
  std::snprintf(base, sizeof(base), "VTS_%02d_0", number);
  for (const char* ext : {".IFO", ".BUP"}) {
    const std::filesystem::path path = videoTs / (std::string(base) + ext);
    std::vector<std::uint8_t> ifo = ReadWholeFile(path);
    PutBe32(&ifo, 0xC4, Be32(ifo, 0xC4) + sectors);  // the title video objects' start
    PutBe32(&ifo, 0x0C, Be32(ifo, 0x0C) + sectors);  // the title set's last sector
    WriteWholeFile(path, ifo);
  }
}

bool IsNavigationPack(const std::vector<std::uint8_t>& image, std::uint64_t sector) {
  const std::size_t at = static_cast<std::size_t>(sector) * kPlayerSector;
  if (at + kPlayerSector > image.size()) return false;
  const std::uint8_t* p = image.data() + at;
  // Looks for a pack start code, then for the bits 01 that mark an MPEG-2 pack header.
  if (!(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA && (p[4] & 0xC0) == 0x40)) return false;
  // The header is 14 bytes plus up to 7 stuffing bytes, counted in the low three bits of byte 13.
  // The offset is thus at most 21 and the next read stays in the sector.
  std::size_t offset = 14 + (p[13] & 7);
  if (!(p[offset] == 0 && p[offset + 1] == 0 && p[offset + 2] == 1 && p[offset + 3] == 0xBB)) return false;
  offset += 6 + ((p[offset + 4] << 8) | p[offset + 5]);
  // The system header length comes from the data and can be as large as 65535, so the offset is
  // checked before 7 more bytes are read. With no stuffing and a length of 18 the offset is 14 + 6
  // + 18 = 38.
  if (offset + 7 > kPlayerSector) return false;
  return p[offset] == 0 && p[offset + 1] == 0 && p[offset + 2] == 1 && p[offset + 3] == 0xBF && p[offset + 6] == 0;
}

// Follows the sector pointers in the IFO files and expects them to land where UDF places the
// files. A failed ASSERT leaves this function at once, while a failed EXPECT lets the remaining
// title sets be checked.
void CheckPlayerSectors(const std::vector<std::uint8_t>& image, const ParsedImage& parsed) {
  ASSERT_EQ(parsed.udf.count("/VIDEO_TS/VIDEO_TS.IFO"), 1u);
  const std::uint32_t vmg = parsed.udf.at("/VIDEO_TS/VIDEO_TS.IFO").sector;
  const std::size_t vmgAt = std::size_t{vmg} * kPlayerSector;
  const std::size_t table = vmgAt + std::size_t{Be32(image, vmgAt + 0xC4)} * kPlayerSector;
  // Several titles can belong to one title set; keying by its number checks each set once.
  std::map<int, std::uint32_t> starts;
  for (std::uint16_t t = 0; t < Be16(image, table); ++t) {
    starts[image.at(table + 8 + 12u * t + 6)] = Be32(image, table + 8 + 12u * t + 8);
  }
  ASSERT_FALSE(starts.empty());
  for (const auto& [number, start] : starts) {
    char name[32];
    std::snprintf(name, sizeof name, "/VIDEO_TS/VTS_%02d_0.IFO", number);
    SCOPED_TRACE(name);
    ASSERT_EQ(parsed.udf.count(name), 1u);
    const std::uint32_t vts = parsed.udf.at(name).sector;
    // The start in the title table counts from the first sector of VIDEO_TS.IFO, so gaps between
    // files must be the same in the image as in the IFO data.
    EXPECT_EQ(vts, vmg + start);
    const std::size_t vtsAt = std::size_t{vts} * kPlayerSector;
    const std::uint32_t titleVobs = Be32(image, vtsAt + 0xC4);
    std::snprintf(name, sizeof name, "/VIDEO_TS/VTS_%02d_1.VOB", number);
    ASSERT_EQ(parsed.udf.count(name), 1u);
    EXPECT_EQ(parsed.udf.at(name).sector, vts + titleVobs);
    const std::size_t admap = vtsAt + std::size_t{Be32(image, vtsAt + 0xE4)} * kPlayerSector;
    // The first word is the offset of the table's last byte, counting this word itself: a value of
    // 43 means 44 bytes, and (44 - 4) / 4 = 10 entries.
    const std::uint32_t entries = (Be32(image, admap) + 1 - 4) / 4;
    ASSERT_GT(entries, 0u);
    for (std::uint32_t i = 0; i < entries; ++i) {
      // Entries count from the start of the title video objects. The sum is made in 64 bits so
      // that a large entry cannot wrap round to a valid sector.
      const std::uint64_t sector = std::uint64_t{vts} + titleVobs + Be32(image, admap + 4 + 4 * i);
      EXPECT_TRUE(IsNavigationPack(image, sector)) << "VOBU " << i << " at image sector " << sector;
    }
  }
}

// Hashes the seed into a start state and then steps a linear congruential generator, so the same
// seed gives the same bytes on every run, and a shorter result is a prefix of a longer one.
std::string Pattern(const std::string& seed, std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2166136261u;
  for (char c : seed) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23 of the state, because the lowest bits of such a generator repeat after
    // very few steps.
    bytes[i] = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace testsupport
