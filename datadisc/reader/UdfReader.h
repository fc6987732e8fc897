// The UDF side of an image, read for the image reader (DiscImage): anchors,
// the main and reserve volume descriptor sequences, the partition and the
// logical volume with its type 1 partition maps, the integrity sequence, the
// file set, then every folder from the root ICB down: file entries and
// extended file entries, file identifiers, short and long allocation
// descriptors, allocation extents and data embedded in the entry. UDF
// revisions 1.02 to 2.60 on 2048-byte blocks.
//
// Every fault is a finding; reading goes on wherever the fields can still be
// trusted, and every count and length is checked against the image and the
// budget of MetadataReader before it is used.
#pragma once

#include <cstdint>

#include "datadisc/reader/ImageRead.h"

namespace quarn::datadisc {

struct UdfVolume {
  bool announced = false;          // the volume recognition sequence names NSR02 or NSR03
  std::int64_t partitionEnd = -1;  // the sector after the partition, -1 when none was read
};

// Reads the UDF side into `side` (side->found when a root folder was read).
// `isoVolumeSectors` (-1 when unknown) is where the closing anchor lies when
// the image carries data past its volume.
UdfVolume ReadUdf(MetadataReader& reader, ReadFindings& findings, std::int64_t isoVolumeSectors, ReadSide* side);

}  // namespace quarn::datadisc
