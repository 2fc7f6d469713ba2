// The signature block at the end of a signed client (its layout is in client_signature.h),
// shared by the check here and the signing tool. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "update/signed_formats/signature_check.h"

namespace zem::update::self_update {

inline constexpr std::size_t kSignatureBlockSize = 80;
inline constexpr std::size_t kSignatureHeaderSize = 16;  // magic, format version, client version

using SignatureBytes = std::vector<unsigned char>;
using SignatureHeader = std::array<unsigned char, kSignatureHeaderSize>;
using Signature = std::array<unsigned char, kEd25519SignatureSize>;
using SignedMessage = std::array<unsigned char, kSignatureHeaderSize + kSha512Size>;

static_assert(kSignatureHeaderSize + kEd25519SignatureSize == kSignatureBlockSize);

// The first bytes of every block of the known format.
inline constexpr std::array<unsigned char, 8> kBlockMagic = {0x7F, 'Z', 'E', 'M',
                                                             'S',  'I', 'G', 0x0A};
inline constexpr std::uint32_t kBlockFormatVersion = 1;

void PutLe32(unsigned char* out, std::uint32_t value);

// The version of a block of the known format, nothing when `tail` is not one.
std::optional<std::uint32_t> BlockVersion(const SignatureBytes& tail);

// The message a block's signature covers, from the hash of the content so far and the block's
// header.
std::optional<SignedMessage> CoveredMessage(Sha512Hash& content, const SignatureHeader& header);

enum class StreamStatus { Ok, ReadFailed, SinkFailed };
using StreamSink = std::function<bool(const unsigned char* data, std::size_t size)>;
// Fills up to `size` bytes; the count, 0 at the end, -1 on a read error.
using StreamSource = std::function<std::int64_t(unsigned char* buffer, std::size_t size)>;

// Reads `in` to its end. Every byte except the last kSignatureBlockSize goes to `sink` in
// order; those last bytes (fewer when the file is shorter) are left in `tail`. The size is
// not asked for in advance, so a file that grows while it is read is still read consistently.
StreamStatus StreamHoldingTail(const StreamSource& in, const StreamSink& sink,
                               SignatureBytes& tail);

}  // namespace zem::update::self_update
