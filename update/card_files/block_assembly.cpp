#include "update/card_files/block_assembly.h"

#include <algorithm>

#include "platform/files.h"

namespace zem::update {
namespace {

// The most bytes read from the old copy at once.
constexpr std::size_t kCopyBytes = 1 << 20;

}  // namespace

std::vector<ByteRange> MissingRanges(const digest::BlockIndex& index,
                                     const digest::BlockSources& sources, std::uint64_t maxRange) {
    std::vector<ByteRange> ranges;
    const std::uint64_t limit = std::max<std::uint64_t>(maxRange, index.blockSize);
    for (std::size_t block = 0; block < index.BlockCount(); ++block) {
        if (sources[block] != digest::kBlockNotFound) continue;
        const std::uint64_t first = std::uint64_t{index.blockSize} * block;
        const std::uint64_t length = index.BlockLength(block);
        if (!ranges.empty() && ranges.back().first + ranges.back().length == first &&
            ranges.back().length + length <= limit) {
            ranges.back().length += length;
        } else {
            ranges.push_back({first, length});
        }
    }
    return ranges;
}

std::uint64_t FoundBytes(const digest::BlockIndex& index, const digest::BlockSources& sources) {
    std::uint64_t found = 0;
    for (std::size_t block = 0; block < index.BlockCount(); ++block) {
        if (sources[block] != digest::kBlockNotFound) found += index.BlockLength(block);
    }
    return found;
}

BlockAssembly::BlockAssembly(const digest::BlockIndex& index, const digest::BlockSources& sources,
                             platform::File& old, platform::File& out, bool sha256)
    : index_(index),
      sources_(sources),
      old_(old),
      out_(out),
      buffer_(std::max<std::size_t>(index.blockSize, kCopyBytes)) {
    if (sha256) sha256_ = std::make_unique<DigestPipe>(DigestPipe::Kind::Sha256);
}

BlockAssembly::~BlockAssembly() = default;

bool BlockAssembly::CopyUntil(std::uint64_t offset) {
    offset = std::min(offset, index_.fileSize);
    while (ok_ && written_ < offset) {
        const auto block = static_cast<std::size_t>(written_ / index_.blockSize);
        ok_ = CopyBlock(block, written_, SpanEnd(block, offset));
    }
    return ok_;
}

// Where the stretch from `block` on ends that the old copy holds in one piece too, so that it
// is read at once: up to `offset`, at most a buffer's worth.
std::uint64_t BlockAssembly::SpanEnd(std::size_t block, std::uint64_t offset) const {
    const std::uint64_t first = std::uint64_t{index_.blockSize} * block;
    std::uint64_t end = first + index_.BlockLength(block);
    for (std::size_t next = block + 1; end < offset && next < index_.BlockCount(); ++next) {
        const bool follows =
            sources_[block] != digest::kBlockNotFound &&
            sources_[next] == sources_[block] + static_cast<std::int64_t>(end - first);
        if (!follows || end + index_.BlockLength(next) - written_ > buffer_.size()) break;
        end += index_.BlockLength(next);
    }
    return std::min(offset, end);
}

// Bytes [from, to) of the new file from `block`'s place in the old copy; past the copy's end
// the block is zeros, as the scan took it.
bool BlockAssembly::CopyBlock(std::size_t block, std::uint64_t from, std::uint64_t to) {
    if (sources_[block] == digest::kBlockNotFound) return false;
    const std::uint64_t within = from - std::uint64_t{index_.blockSize} * block;
    const std::int64_t source = sources_[block] + static_cast<std::int64_t>(within);
    const auto length = static_cast<std::size_t>(to - from);
    if (source != oldPosition_ && !old_.SeekTo(source)) return false;
    std::size_t held = 0;
    for (;;) {
        const std::int64_t got =
            held < length ? old_.Read(buffer_.data() + held, length - held) : 0;
        if (got < 0) return false;
        if (got == 0) break;
        held += static_cast<std::size_t>(got);
    }
    oldPosition_ = source + static_cast<std::int64_t>(held);
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(held),
              buffer_.begin() + static_cast<std::ptrdiff_t>(length), 0);
    return Append(buffer_.data(), length);
}

bool BlockAssembly::Append(const void* data, std::size_t size) {
    ok_ = ok_ && size <= index_.fileSize - written_ && out_.Write(data, size) &&
          md5_.Update(data, size) && (!sha256_ || sha256_->Update(data, size));
    if (ok_) written_ += size;
    return ok_;
}

std::optional<digest::Md5Digest> BlockAssembly::Md5() {
    if (!ok_ || written_ != index_.fileSize) return std::nullopt;
    return md5_.Md5();
}

std::optional<digest::Sha256Digest> BlockAssembly::Sha256() {
    if (!ok_ || written_ != index_.fileSize || !sha256_) return std::nullopt;
    return sha256_->Sha256();
}

}  // namespace zem::update
