#include "digest/block_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

#include "platform/files.h"

namespace zem::digest {
namespace {

constexpr std::size_t kReadBytes = 1 << 20;

// The old copy as a sliding buffer: at least one window and the byte after it stay in memory
// ahead of the scan, and zeros of one block follow the copy's end.
class OldCopy {
  public:
    OldCopy(platform::File& file, std::uint32_t blockSize, ScanPart part)
        : file_(file),
          blockSize_(blockSize),
          buffer_(kReadBytes + 2 * std::size_t{blockSize}),
          start_(part.first),
          partEnd_(part.end),
          readEnd_(part.end < 0 ? INT64_MAX : part.end + blockSize) {}

    // Makes the window at `pos` and the byte after it readable; false on a read error.
    bool Ready(std::size_t& pos) {
        if (pos + blockSize_ + 1 <= held_ || ended_) return true;
        std::memmove(buffer_.data(), buffer_.data() + pos, held_ - pos);
        start_ += static_cast<std::int64_t>(pos);
        held_ -= pos;
        pos = 0;
        const std::size_t room = buffer_.size() - blockSize_;
        while (held_ < room) {
            const std::int64_t left = readEnd_ - start_ - static_cast<std::int64_t>(held_);
            const std::size_t want = std::min<std::size_t>(
                room - held_, static_cast<std::size_t>(std::max<std::int64_t>(left, 0)));
            const std::int64_t got = want == 0 ? 0 : file_.Read(buffer_.data() + held_, want);
            if (got < 0) return false;
            if (got == 0) {
                End();
                break;
            }
            held_ += static_cast<std::size_t>(got);
        }
        return true;
    }

    // Whether a window starts at `pos`: it must start inside the copy.
    bool WindowAt(std::size_t pos) const {
        return !ended_ || start_ + static_cast<std::int64_t>(pos) < end_;
    }
    // The last position the window may be rolled on from with what is held: -1 when none.
    std::int64_t LastRoll() const {
        auto last = static_cast<std::int64_t>(held_) - blockSize_ - 1;
        if (ended_) last = std::min(last, end_ - start_ - 2);
        return last;
    }
    bool Ended() const { return ended_; }
    const std::uint8_t* At(std::size_t pos) const { return buffer_.data() + pos; }
    std::int64_t OffsetOf(std::size_t pos) const { return start_ + static_cast<std::int64_t>(pos); }

  private:
    // The copy's end or the part's: windows start before end_; zeros follow what is held.
    void End() {
        ended_ = true;
        end_ = start_ + static_cast<std::int64_t>(held_);
        if (partEnd_ >= 0) end_ = std::min(end_, partEnd_);
        std::fill_n(buffer_.data() + held_, blockSize_, 0);
        held_ += blockSize_;
    }

    platform::File& file_;
    std::uint32_t blockSize_;
    std::vector<std::uint8_t> buffer_;
    std::size_t held_ = 0;
    std::int64_t start_ = 0;  // the copy's offset of buffer_[0]
    std::int64_t partEnd_;    // -1: the copy's end
    std::int64_t readEnd_;    // nothing at or past this offset is read
    bool ended_ = false;
    std::int64_t end_ = 0;  // where windows stop, once ended_
};

}  // namespace

BlockLookup::BlockLookup(const BlockIndex& index) : index_(index) {
    members_.resize(index.BlockCount());
    for (std::size_t block = 0; block < members_.size(); ++block) {
        members_[block] = static_cast<std::uint32_t>(block);
    }
    std::sort(members_.begin(), members_.end(), [&](std::uint32_t x, std::uint32_t y) {
        const BlockEntry& a = index.blocks[x];
        const BlockEntry& b = index.blocks[y];
        return std::tie(a.rolling, a.strong, x) < std::tie(b.rolling, b.strong, y);
    });
    for (std::uint32_t at = 0; at < members_.size(); ++at) {
        const BlockEntry& entry = index.blocks[members_[at]];
        if (groups_.empty() || groups_.back().rolling != entry.rolling ||
            index.blocks[members_[groups_.back().first]].strong != entry.strong) {
            groups_.push_back({entry.rolling, at, 0});
        }
        ++groups_.back().count;
    }
    while ((std::size_t{1} << bits_) < 256 * index.BlockCount()) ++bits_;
    filter_.assign((std::size_t{1} << bits_) / 64, 0);
    for (const Group& group : groups_) {
        const std::uint32_t h = Hash(group.rolling);
        filter_[h / 64] |= std::uint64_t{1} << (h % 64);
    }
}

// A group was found before when its first member has a place.
bool BlockLookup::Match(std::uint32_t rolling, const std::uint8_t* window, std::int64_t offset,
                        std::span<std::int64_t> sources) const {
    auto range =
        std::equal_range(groups_.begin(), groups_.end(), Group{rolling, 0, 0},
                         [](const Group& x, const Group& y) { return x.rolling < y.rolling; });
    if (range.first == range.second) return false;
    const std::optional<StrongBlockDigest> strong = StrongDigestOf(window, index_.blockSize);
    if (!strong) return false;
    for (auto group = range.first; group != range.second; ++group) {
        if (index_.blocks[members_[group->first]].strong != *strong) continue;
        if (sources[members_[group->first]] == kBlockNotFound) {
            for (std::uint32_t i = 0; i < group->count; ++i) {
                sources[members_[group->first + i]] = offset;
            }
        }
        return true;
    }
    return false;
}

void MergeSources(BlockSources& into, const BlockSources& later) {
    for (std::size_t block = 0; block < into.size() && block < later.size(); ++block) {
        if (into[block] == kBlockNotFound) into[block] = later[block];
    }
}

std::optional<BlockSources> ScanForBlocks(const BlockIndex& index, platform::File& old,
                                          const std::atomic<bool>* stop, ScanPart part) {
    if (index.BlockCount() == 0) return BlockSources{};
    return ScanForBlocks(BlockLookup(index), old, stop, part);
}

std::optional<BlockSources> ScanForBlocks(const BlockLookup& lookup, platform::File& old,
                                          const std::atomic<bool>* stop, ScanPart part) {
    const BlockIndex& index = lookup.Index();
    BlockSources sources(index.BlockCount(), kBlockNotFound);
    if (index.BlockCount() == 0 || (part.end >= 0 && part.first >= part.end)) return sources;
    OldCopy copy(old, index.blockSize, part);
    RollingChecksum rolling(index.blockSize);
    bool fresh = true;
    bool looked = false;  // the window at `pos` was looked up already
    for (std::size_t pos = 0;;) {
        if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
        if (!copy.Ready(pos)) return std::nullopt;
        if (!copy.WindowAt(pos)) break;
        if (fresh) {
            rolling.Reset(copy.At(pos));
            fresh = looked = false;
        }
        // Along what is held, one byte at a time, the checksum's halves in registers.
        const std::int64_t last = copy.LastRoll();
        const std::uint8_t* bytes = copy.At(0);
        const std::uint32_t window = index.blockSize;
        std::uint32_t value = rolling.Value();
        std::uint32_t a = value & 0xFFFF;
        std::uint32_t b = value >> 16;
        for (;;) {
            value = a | b << 16;
            if (!looked && lookup.MayHold(value) &&
                lookup.Match(value, bytes + pos, copy.OffsetOf(pos), sources)) {
                pos += window;
                fresh = true;
                break;
            }
            looked = false;
            if (static_cast<std::int64_t>(pos) > last) {
                if (copy.Ended()) return sources;
                looked = true;
                break;
            }
            a = (a - bytes[pos] + bytes[pos + window]) & 0xFFFF;
            b = (b - window * bytes[pos] + a) & 0xFFFF;
            ++pos;
        }
        rolling.SetValue(value);
    }
    return sources;
}

}  // namespace zem::digest
