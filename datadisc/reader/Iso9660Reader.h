// The ISO 9660 side of an image and its Joliet twin, read for the image
// reader (DiscImage): the volume descriptor set from sector 16 to its
// terminator, the primary and the Joliet supplementary descriptor (escape
// sequence %/@, %/C or %/E), each one's directories from its root record
// (multi-extent files, extended attribute records, ";1" versions left out of
// the paths) and its type L and type M path tables, checked against the
// directories found.
//
// Every fault is a finding; every length is checked against the image and
// the budget of MetadataReader before it is used.
#pragma once

#include <cstdint>

#include "datadisc/reader/ImageRead.h"

namespace quarn::datadisc {

struct IsoVolume {
  bool found = false;               // a primary volume descriptor was read
  std::int64_t volumeSectors = -1;  // its volume space size
};

// Reads the primary side into `iso` and the Joliet side, when there is one, into `joliet`.
IsoVolume ReadIso9660(MetadataReader& reader, ReadFindings& findings, ReadSide* iso, ReadSide* joliet);

}  // namespace quarn::datadisc
