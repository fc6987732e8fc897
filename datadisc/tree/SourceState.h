// What the folder load saw of a source file, kept on its node for the image
// writer: the file it opens later must be this one, unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

namespace quarn::datadisc {

struct SourceState {
  platform::FileIdentity identity;  // device and inode (volume and file index on Windows)
  std::int64_t size = 0;            // bytes
  std::uint64_t lastWriteTime = 0;  // a file time: 100-nanosecond steps since 1601
  // How many leading bytes of the node's source path name the folder that was
  // loaded, below which the load met no symbolic link on the way to the file:
  // the writer opens the rest from that folder and follows no link there
  // (platform::OpenFileBelow). 0 when the load reached the file through a link
  // it followed (one that stays inside the folder, or any with
  // kLoadFolderFollowLinksOut): the path is then opened as it is, and the
  // identity alone tells whether it still leads to the same file.
  std::size_t folderLength = 0;
};

}  // namespace quarn::datadisc
