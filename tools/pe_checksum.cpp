#include "tools/pe_checksum.h"

#include <optional>
#include <vector>

#include "platform/files.h"

namespace zem::tools {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::uint64_t Fold(std::uint64_t sum) {
    return (sum & 0xFFFF) + (sum >> 16);
}

// Calls `use` with each piece of the file in order; false on a read error.
template <typename Use>
bool ForEachPiece(platform::File& file, Use use) {
    std::vector<unsigned char> chunk(kChunk);
    for (;;) {
        const std::int64_t n = file.Read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (!use(chunk.data(), static_cast<std::size_t>(n))) return false;
    }
}

std::optional<std::uint32_t> ChecksumOf(const std::string& path,
                                        update::self_update::ByteRange field) {
    auto in = platform::File::Open(path, platform::File::Mode::Read);
    if (!in) return std::nullopt;
    PeChecksum checksum(field);
    auto add = [&](const unsigned char* data, std::size_t size) {
        checksum.Update(data, size);
        return true;
    };
    if (!ForEachPiece(*in, add)) return std::nullopt;
    return checksum.Value();
}

}  // namespace

void PeChecksum::Update(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i, ++length_) {
        const bool inField = length_ >= field_.offset && length_ < field_.End();
        const unsigned byte = inField ? 0 : data[i];
        if (length_ % 2 == 0) {
            lowByte_ = byte;
        } else {
            sum_ = Fold(sum_ + (lowByte_ | (byte << 8)));
        }
    }
}

std::uint32_t PeChecksum::Value() const {
    std::uint64_t sum = sum_;
    if (length_ % 2 != 0) sum = Fold(sum + lowByte_);  // a last odd byte: high byte zero
    sum = Fold(sum);
    return static_cast<std::uint32_t>(sum + length_);
}

bool CopyWithPeChecksum(const std::string& from, const std::string& to,
                        update::self_update::ByteRange field) {
    const std::optional<std::uint32_t> checksum = ChecksumOf(from, field);
    if (!checksum || field.size != 4) return false;
    const unsigned char value[4] = {
        static_cast<unsigned char>(*checksum), static_cast<unsigned char>(*checksum >> 8),
        static_cast<unsigned char>(*checksum >> 16), static_cast<unsigned char>(*checksum >> 24)};
    auto in = platform::File::Open(from, platform::File::Mode::Read);
    auto out = platform::File::Open(to, platform::File::Mode::WriteTruncate);
    if (!in || !out) return false;
    std::uint64_t at = 0;
    auto copy = [&](unsigned char* data, std::size_t size) {
        for (std::uint64_t i = field.offset; i < field.End(); ++i)
            if (i >= at && i < at + size) data[i - at] = value[i - field.offset];
        at += size;
        return out->Write(data, size);
    };
    return ForEachPiece(*in, copy) && out->Close();
}

}  // namespace zem::tools
