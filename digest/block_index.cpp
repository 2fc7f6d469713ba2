#include "digest/block_index.h"

#include <algorithm>
#include <cstring>

#include "digest/sha256.h"

namespace zem::digest {
namespace {

constexpr std::string_view kMagic = "ZBI1";

void PutLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t GetLe(std::string_view bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= std::uint64_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
    }
    return value;
}

std::uint64_t BlockCountFor(std::uint64_t size, std::uint32_t blockSize) {
    return (size + blockSize - 1) / blockSize;
}

}  // namespace

std::uint32_t BlockSizeFor(std::uint64_t size) {
    std::uint32_t block = kMinBlockBytes;
    while (block < kMaxBlockBytes && std::uint64_t{block} * block < size) block *= 2;
    return block;
}

void RollingChecksum::Reset(const std::uint8_t* bytes) {
    // b is the sum of (window - i) * byte i, taken as window * a less the sum of i * byte i:
    // two sums without a chain between the steps, which the compiler can take in wide steps.
    std::uint32_t a = 0;
    std::uint32_t weighted = 0;
    for (std::uint32_t i = 0; i < window_; ++i) {
        a += bytes[i];
        weighted += i * std::uint32_t{bytes[i]};
    }
    a_ = static_cast<std::uint16_t>(a);
    b_ = static_cast<std::uint16_t>(window_ * a - weighted);
}

std::optional<StrongBlockDigest> StrongDigestOf(const std::uint8_t* window,
                                                std::uint32_t blockSize) {
    Sha256Hash hash;
    hash.Update(window, blockSize);
    const std::optional<Sha256Digest> full = hash.Final();
    if (!full) return std::nullopt;
    StrongBlockDigest strong;
    std::copy_n(full->begin(), strong.size(), strong.begin());
    return strong;
}

std::uint32_t BlockIndex::BlockLength(std::size_t block) const {
    const std::uint64_t start = std::uint64_t{blockSize} * block;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(blockSize, fileSize - start));
}

std::optional<BlockIndex> ParseBlockIndex(std::string_view bytes) {
    if (bytes.size() < kBlockIndexHeaderBytes || bytes.substr(0, 4) != kMagic) return std::nullopt;
    BlockIndex index;
    index.blockSize = static_cast<std::uint32_t>(GetLe(bytes, 4, 4));
    index.fileSize = GetLe(bytes, 8, 8);
    if (index.fileSize > kMaxIndexedFileBytes || index.blockSize != BlockSizeFor(index.fileSize)) {
        return std::nullopt;
    }
    const std::uint64_t count = BlockCountFor(index.fileSize, index.blockSize);
    if (bytes.size() != kBlockIndexHeaderBytes + count * kBlockEntryBytes) return std::nullopt;
    index.blocks.resize(count);
    std::size_t at = kBlockIndexHeaderBytes;
    for (BlockEntry& entry : index.blocks) {
        entry.rolling = static_cast<std::uint32_t>(GetLe(bytes, at, 4));
        std::memcpy(entry.strong.data(), bytes.data() + at + 4, entry.strong.size());
        at += kBlockEntryBytes;
    }
    return index;
}

BlockIndexBuilder::BlockIndexBuilder(std::uint64_t fileSize)
    : fileSize_(fileSize), blockSize_(BlockSizeFor(fileSize)) {
    ok_ = fileSize <= kMaxIndexedFileBytes;
    block_.reserve(blockSize_);
    bytes_.reserve(kBlockIndexHeaderBytes +
                   (ok_ ? BlockCountFor(fileSize, blockSize_) * kBlockEntryBytes : 0));
    bytes_.append(kMagic);
    PutLe(bytes_, blockSize_, 4);
    PutLe(bytes_, fileSize_, 8);
}

bool BlockIndexBuilder::Update(const void* data, std::size_t size) {
    if (!ok_ || size > fileSize_ - fed_) return ok_ = false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t step = std::min<std::size_t>(size, blockSize_ - block_.size());
        block_.insert(block_.end(), bytes, bytes + step);
        bytes += step;
        size -= step;
        fed_ += step;
        if (block_.size() == blockSize_ || fed_ == fileSize_) CloseBlock();
    }
    return ok_;
}

void BlockIndexBuilder::CloseBlock() {
    if (block_.empty()) return;
    block_.resize(blockSize_, 0);
    RollingChecksum rolling(blockSize_);
    rolling.Reset(block_.data());
    const std::optional<StrongBlockDigest> strong = StrongDigestOf(block_.data(), blockSize_);
    if (!strong) ok_ = false;
    PutLe(bytes_, rolling.Value(), 4);
    if (strong) bytes_.append(reinterpret_cast<const char*>(strong->data()), strong->size());
    block_.clear();
}

std::optional<std::string> BlockIndexBuilder::Finish() {
    if (!ok_ || fed_ != fileSize_) return std::nullopt;
    return std::move(bytes_);
}

}  // namespace zem::digest
