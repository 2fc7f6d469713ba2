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

// A part of the copy to scan: the windows that start in [first, end) (end -1: to the copy's
// end), the bytes up to a block past `end` read for them. Offsets are the copy's own.
struct ScanPart {
    std::int64_t first = 0;
    std::int64_t end = -1;
};

// Reads `old` from where it stands (which is `part.first`) to its end or to the part's.
// Nothing on a read error or once `stop` is seen true.
std::optional<BlockSources> ScanForBlocks(const BlockIndex& index, platform::File& old,
                                          const std::atomic<bool>* stop = nullptr,
                                          ScanPart part = {});

// The scans of parts of one copy as one scan's: for each block the first part that found it.
void MergeSources(BlockSources& into, const BlockSources& later);

}  // namespace zem::digest
