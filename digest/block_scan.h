// Looks for the blocks of a file's index in an old copy of it: the rolling checksum moves along
// the copy one byte at a time, and where it names blocks of the index the strong digest of the
// window decides. Past the copy's end the window is filled with zeros, as the index's last
// block is. Memory stays near one read buffer plus the index, whatever the file's size.
// Any thread; one scan per call.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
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

// The index's blocks by rolling checksum, blocks of the same bytes in one group (a file of many
// equal blocks, zeros say, costs one look per window all the same), and a bit per hash of a
// checksum that any block has, 256 bits per block (2 MiB at most), so that nearly every window
// of a changed part is passed over after one look at a bit. Read only once made: the scans of
// the parts of one copy share it.
class BlockLookup {
  public:
    // `index` must outlive the object.
    explicit BlockLookup(const BlockIndex& index);

    const BlockIndex& Index() const { return index_; }
    bool MayHold(std::uint32_t rolling) const {
        const std::uint32_t h = Hash(rolling);
        return (filter_[h / 64] >> (h % 64)) & 1;
    }
    // Gives every block whose bytes are the window's, and not found before in `sources`, the
    // window's offset; true when any block has them. False too when the strong digest cannot
    // be taken.
    bool Match(std::uint32_t rolling, const std::uint8_t* window, std::int64_t offset,
               std::span<std::int64_t> sources) const;

  private:
    struct Group {
        std::uint32_t rolling;
        std::uint32_t first;  // in members_
        std::uint32_t count;
    };

    std::uint32_t Hash(std::uint32_t rolling) const {
        return (rolling * 0x9E3779B1u) >> (32 - bits_);
    }

    const BlockIndex& index_;
    std::vector<std::uint32_t> members_;  // block numbers, grouped
    std::vector<Group> groups_;           // sorted by rolling checksum
    unsigned bits_ = 16;
    std::vector<std::uint64_t> filter_;
};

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
// The same with a lookup made once for several parts.
std::optional<BlockSources> ScanForBlocks(const BlockLookup& lookup, platform::File& old,
                                          const std::atomic<bool>* stop = nullptr,
                                          ScanPart part = {});

// The scans of parts of one copy as one scan's: for each block the first part that found it.
void MergeSources(BlockSources& into, const BlockSources& later);

}  // namespace zem::digest
