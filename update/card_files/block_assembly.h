// A changed card file put together from the blocks its old copy holds and the bytes fetched
// for the others, written in order into a file of its own with its digests taken on the way,
// so that it is checked as a whole download is. Update worker thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "update/card_files/digest_pipe.h"

namespace zem::platform {
class File;
}

namespace zem::update {

// Bytes [first, first + length) of the new file.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The parts of the new file that the old copy does not hold, in order: adjacent missing blocks
// make one range, up to `maxRange` bytes (at least one block).
std::vector<ByteRange> MissingRanges(const digest::BlockIndex& index,
                                     const digest::BlockSources& sources, std::uint64_t maxRange);

// Bytes of the new file the old copy holds.
std::uint64_t FoundBytes(const digest::BlockIndex& index, const digest::BlockSources& sources);

class BlockAssembly {
  public:
    // `old` and `out` must outlive the object. With `sha256` the SHA-256 is taken beside the MD5.
    BlockAssembly(const digest::BlockIndex& index, const digest::BlockSources& sources,
                  platform::File& old, platform::File& out, bool sha256);
    ~BlockAssembly();

    // Writes the old copy's blocks from where the file stands up to `offset`; false on a read
    // or write error, or when a block on the way is one the old copy does not hold.
    bool CopyUntil(std::uint64_t offset);
    // Writes fetched bytes where the file stands.
    bool Append(const void* data, std::size_t size);
    // Copies the blocks left; false as CopyUntil.
    bool Finish() { return CopyUntil(index_.fileSize); }
    std::uint64_t Written() const { return written_; }
    std::uint64_t FileSize() const { return index_.fileSize; }

    // The digests of all that was written; nothing after a failure or before the whole file.
    std::optional<digest::Md5Digest> Md5();
    std::optional<digest::Sha256Digest> Sha256();

  private:
    std::uint64_t SpanEnd(std::size_t block, std::uint64_t offset) const;
    bool CopyBlock(std::size_t block, std::uint64_t from, std::uint64_t to);

    const digest::BlockIndex& index_;
    const digest::BlockSources& sources_;
    platform::File& old_;
    platform::File& out_;
    DigestPipe md5_{DigestPipe::Kind::Md5};
    std::unique_ptr<DigestPipe> sha256_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    std::int64_t oldPosition_ = -1;  // where `old` stands; -1 while unknown
    bool ok_ = true;
};

}  // namespace zem::update
