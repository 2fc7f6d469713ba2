// Looks for the blocks of a file's index in an old copy of it: the rolling checksum moves along
// the copy one byte at a time, and where it names blocks of the index the strong digest of the
// window decides. Past the copy's end the window is filled with zeros, as the index's last
// block is. Memory stays near one read buffer plus the index, whatever the file's size.
// Any thread; one scan per call.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "digest/block_index.h"

namespace zem::platform {
class File;
}

namespace zem::digest {

inline constexpr std::int64_t kBlockNotFound = -1;

// Per block of the index: where the old copy holds its bytes, or kBlockNotFound. A window
// that starts inside the copy but runs past its end stands for the copy's bytes followed by
// zeros.
using BlockSources = std::vector<std::int64_t>;

// Reads `old` from where it stands to its end. Nothing on a read error or once `stop` is
// seen true.
std::optional<BlockSources> ScanForBlocks(const BlockIndex& index, platform::File& old,
                                          const std::atomic<bool>* stop = nullptr);

}  // namespace zem::digest
