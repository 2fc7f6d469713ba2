#include "update/signed_formats/signature_block.h"

#include <algorithm>
#include <cstring>

namespace zem::update::self_update {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

std::uint32_t GetLe32(const unsigned char* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

}  // namespace

void PutLe32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::optional<std::uint32_t> BlockVersion(const SignatureBytes& tail) {
    if (tail.size() != kSignatureBlockSize) return std::nullopt;
    if (!std::equal(kBlockMagic.begin(), kBlockMagic.end(), tail.begin())) return std::nullopt;
    if (GetLe32(tail.data() + 8) != kBlockFormatVersion) return std::nullopt;
    return GetLe32(tail.data() + 12);
}

std::optional<SignedMessage> CoveredMessage(Sha512Hash& content, const SignatureHeader& header) {
    content.Update(header.data(), header.size());
    auto digest = content.Final();
    if (!digest) return std::nullopt;
    SignedMessage message{};
    std::copy(header.begin(), header.end(), message.begin());
    std::copy(digest->begin(), digest->end(), message.begin() + kSignatureHeaderSize);
    return message;
}

StreamStatus StreamHoldingTail(const StreamSource& in, const StreamSink& sink,
                               SignatureBytes& tail) {
    SignatureBytes buffer(kSignatureBlockSize + kReadChunk);
    std::size_t held = 0;
    for (;;) {
        std::int64_t n = in(buffer.data() + held, kReadChunk);
        if (n < 0) return StreamStatus::ReadFailed;
        if (n == 0) break;
        std::size_t total = held + static_cast<std::size_t>(n);
        if (total <= kSignatureBlockSize) {
            held = total;
            continue;
        }
        std::size_t passed = total - kSignatureBlockSize;
        if (!sink(buffer.data(), passed)) return StreamStatus::SinkFailed;
        std::memmove(buffer.data(), buffer.data() + passed, kSignatureBlockSize);
        held = kSignatureBlockSize;
    }
    tail.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(held));
    return StreamStatus::Ok;
}

}  // namespace zem::update::self_update
