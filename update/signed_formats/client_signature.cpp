#include "update/signed_formats/client_signature.h"

#include <algorithm>
#include <array>

#include "update/signed_formats/signature_block.h"
#include "update/signed_formats/signature_check.h"
#include "update/signed_formats/signed_file.h"

namespace zem::update::self_update {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Ed25519PublicKey> ParsePublicKey(std::string_view hex) {
    if (hex.size() != 2 * kEd25519KeySize) return std::nullopt;
    Ed25519PublicKey raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        raw[i] = static_cast<unsigned char>(high * 16 + low);
    }
    if (!AcceptsEd25519Key(raw)) return std::nullopt;
    return raw;
}

namespace {

// The block, read from where the layout puts it; Unreadable or BadLayout when the file gives
// none, Authentic when `tail` holds the candidate block.
VerifyResult ReadBlock(SignedFile& file, Sha512Hash& hash, SignatureBytes& tail) {
    const PeLayout& layout = file.Layout();
    if (layout.kind == PeKind::Malformed) return VerifyResult::BadLayout;
    std::uint64_t at = 0;
    auto feed = [&](const unsigned char* data, std::size_t size) {
        HashSigned(hash, layout, data, size, at);
        at += size;
        return true;
    };
    if (file.Stream(feed, tail) != StreamStatus::Ok) return VerifyResult::Unreadable;
    if (!file.RestIsTheTable()) return VerifyResult::BadLayout;
    // A block inside the headers would overlap the fields left out of the signature.
    if (layout.kind == PeKind::Pe && file.TailOffset() < layout.headersEnd)
        return VerifyResult::BadLayout;
    return VerifyResult::Authentic;
}

}  // namespace

VerifyResult VerifyClient(const std::string& path, std::string_view publicKeyHex,
                          std::uint32_t minimumVersion, std::uint32_t* signedVersion) {
    const std::optional<Ed25519PublicKey> key = ParsePublicKey(publicKeyHex);
    if (!key) return VerifyResult::BadKey;
    auto file = SignedFile::Open(path);
    if (!file) return VerifyResult::Unreadable;

    Sha512Hash hash;
    SignatureBytes tail;
    const VerifyResult read = ReadBlock(*file, hash, tail);
    if (read != VerifyResult::Authentic) return read;
    auto version = BlockVersion(tail);
    if (!version) return VerifyResult::NotSigned;

    SignatureHeader header{};
    std::copy_n(tail.begin(), kSignatureHeaderSize, header.begin());
    auto message = CoveredMessage(hash, header);
    const std::span<const unsigned char, kEd25519SignatureSize> signature(
        tail.data() + kSignatureHeaderSize, kEd25519SignatureSize);
    if (!message || !VerifyEd25519(*key, *message, signature)) return VerifyResult::BadSignature;
    if (signedVersion) *signedVersion = *version;
    // Checked only after the signature, so that a forged version never gets this far.
    if (*version < minimumVersion) return VerifyResult::Rollback;
    return VerifyResult::Authentic;
}

std::optional<std::uint32_t> ReadSignedVersion(const std::string& path) {
    auto file = SignedFile::Open(path);
    if (!file || file->Layout().kind == PeKind::Malformed) return std::nullopt;
    SignatureBytes tail;
    auto skip = [](const unsigned char*, std::size_t) { return true; };
    if (file->Stream(skip, tail) != StreamStatus::Ok) return std::nullopt;
    return BlockVersion(tail);
}

std::string_view Describe(VerifyResult result) {
    switch (result) {
        case VerifyResult::Authentic:
            return "authentic";
        case VerifyResult::NotSigned:
            return "not signed (no signature block at its end)";
        case VerifyResult::BadSignature:
            return "the signature does not match this file or this key";
        case VerifyResult::Rollback:
            return "signed for an older version than the running one";
        case VerifyResult::Unreadable:
            return "the file cannot be read";
        case VerifyResult::BadLayout:
            return "a Windows program whose headers or certificate table are malformed or "
                   "misplaced";
        case VerifyResult::BadKey:
            return "the public key is not a valid 64-hex-digit key";
    }
    return "unknown result";
}

}  // namespace zem::update::self_update
