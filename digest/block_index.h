// The block index of a card file: the file cut into blocks of one size, and for each block a
// rolling checksum (cheap to move along an old copy one byte at a time) and a short strong
// digest (to confirm a candidate the rolling checksum found). The service sends it beside a
// changed file, so that the program fetches only the blocks its old copy does not hold.
//
// Bytes, all numbers little-endian:
//   "ZBI1"  u32 block size  u64 file size
//   per block: u32 rolling checksum, 8 bytes strong digest
// The last block is taken as if zeros filled it up to the block size. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zem::digest {

inline constexpr std::size_t kBlockIndexHeaderBytes = 16;
inline constexpr std::size_t kBlockEntryBytes = 12;
inline constexpr std::uint32_t kMinBlockBytes = 1024;
inline constexpr std::uint32_t kMaxBlockBytes = 64 * 1024;
// Card files are below 4 GiB: their index is at most 768 KiB.
inline constexpr std::uint64_t kMaxIndexedFileBytes = (std::uint64_t{1} << 32) - 1;

// Files smaller than this get no index: over the links cards are updated on they cross within
// the round trip the index itself would cost.
inline constexpr std::uint64_t kMinIndexedFileBytes = 256 * 1024;

using StrongBlockDigest = std::array<std::uint8_t, 8>;

// The block size of a file of `size` bytes: the smallest power of two not below its square
// root, within 1 KiB and 64 KiB. The index then grows with the square root of the file, and
// so does the part of a block that an edit costs beyond its own bytes.
std::uint32_t BlockSizeFor(std::uint64_t size);

// The rolling checksum of a window: a = the sum of its bytes, b = the sum of each byte times
// its distance from the window's end (both mod 2^16); the value is a | b << 16. Moving the
// window on by one byte (`out` leaving, `in` entering) is a += in - out, b += a - size * out.
class RollingChecksum {
  public:
    explicit RollingChecksum(std::uint32_t window) : window_(window) {}
    // Starts over on the window's bytes.
    void Reset(const std::uint8_t* bytes);
    std::uint32_t Value() const { return a_ | std::uint32_t{b_} << 16; }
    // Goes on from a value taken earlier (a scan keeps it in registers meanwhile).
    void SetValue(std::uint32_t value) {
        a_ = static_cast<std::uint16_t>(value);
        b_ = static_cast<std::uint16_t>(value >> 16);
    }

  private:
    std::uint32_t window_;
    std::uint16_t a_ = 0;
    std::uint16_t b_ = 0;
};

// The strong digest of a window of `blockSize` bytes: the first bytes of its SHA-256.
std::optional<StrongBlockDigest> StrongDigestOf(const std::uint8_t* window,
                                                std::uint32_t blockSize);

struct BlockEntry {
    std::uint32_t rolling = 0;
    StrongBlockDigest strong{};
};

struct BlockIndex {
    std::uint32_t blockSize = 0;
    std::uint64_t fileSize = 0;
    std::vector<BlockEntry> blocks;

    std::size_t BlockCount() const { return blocks.size(); }
    // Bytes of block `block` in the file (the last may be short).
    std::uint32_t BlockLength(std::size_t block) const;
};

// Reads an index; nothing when its bytes are not one whole index of a file below 4 GiB with a
// block size of this format's rule for that file.
std::optional<BlockIndex> ParseBlockIndex(std::string_view bytes);

// Makes an index piece by piece from the file's bytes in order, in memory of the index's size.
class BlockIndexBuilder {
  public:
    explicit BlockIndexBuilder(std::uint64_t fileSize);
    // False once a step failed or more than the file's size was fed.
    bool Update(const void* data, std::size_t size);
    // The index's bytes; nothing when the bytes fed were not the whole file or a digest failed.
    std::optional<std::string> Finish();

  private:
    void CloseBlock();

    std::uint64_t fileSize_;
    std::uint32_t blockSize_;
    std::uint64_t fed_ = 0;
    std::vector<std::uint8_t> block_;
    bool ok_ = true;
    std::string bytes_;
};

}  // namespace zem::digest
