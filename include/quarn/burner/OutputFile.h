// Writing a file that a caller names, by the same rules as a disc image
// (IDataDisc::WriteImage): what a tool writes goes through here, so that no
// output of it can truncate a file in place or write through a link.
//
// Exported by quarn_datadisc. Holds no state; safe to call from any thread for
// different destinations.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"
#include "quarn/burner/IDataFile.h"

namespace quarn::burner {

// Writes the `size` bytes at `data` as the file at the UTF-8 path `utf8Path`.
// The destination is refused, before anything is written, when it is a folder
// or anything but a regular file (a symbolic link, a device, a FIFO, a socket),
// and when it holds the bytes of a file of the tree `sources` (may be null; the
// tree the output describes, whose files must survive it).
// The bytes go to a temporary in the destination's folder (one without a name
// where the system has such files), are flushed to the disk, take the
// permission bits of the file they replace and are put at the destination in
// one step; the folder is flushed after. True on success. On failure false:
// the temporary is removed and an existing file is left as it was; `error`
// (may be null) receives the code (kImageErrorInvalidParameter for a refused
// destination, else the system's, Win32 numbering) and `message` (may be null)
// the sentence naming the file and the reason, UTF-8, cut to `messageCapacity`
// bytes with its terminating zero.
QUARN_DATADISC_API bool WriteWholeFile(const char* utf8Path, const void* data, std::uint64_t size, IDataFile* sources,
                                       std::uint32_t* error, char* message, std::uint32_t messageCapacity);

}  // namespace quarn::burner
