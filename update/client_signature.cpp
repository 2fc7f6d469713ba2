#include "update/client_signature.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace zem::update {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::array<unsigned char, 8> kMagic = {0x7F, 'Z', 'E', 'M', 'S', 'I', 'G', 0x0A};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = 16;  // magic, format version, client version
constexpr std::size_t kSignatureSize = 64;
constexpr std::size_t kDigestSize = 64;
constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kReadChunk = 64 * 1024;
// An Ed25519 PEM key is about 120 bytes; anything far larger is not one.
constexpr std::size_t kMaxKeyFileSize = 16 * 1024;

static_assert(kHeaderSize + kSignatureSize == kSignatureBlockSize);

using Header = std::array<unsigned char, kHeaderSize>;
using Signature = std::array<unsigned char, kSignatureSize>;
using Message = std::array<unsigned char, kHeaderSize + kDigestSize>;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

void PutLe32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t GetLe32(const unsigned char* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

Header MakeHeader(std::uint32_t version) {
    Header header{};
    std::copy(kMagic.begin(), kMagic.end(), header.begin());
    PutLe32(header.data() + 8, kFormatVersion);
    PutLe32(header.data() + 12, version);
    return header;
}

// The version of a block of the known format, nothing when `tail` is not one.
std::optional<std::uint32_t> BlockVersion(const Bytes& tail) {
    if (tail.size() != kSignatureBlockSize) return std::nullopt;
    if (!std::equal(kMagic.begin(), kMagic.end(), tail.begin())) return std::nullopt;
    if (GetLe32(tail.data() + 8) != kFormatVersion) return std::nullopt;
    return GetLe32(tail.data() + 12);
}

// SHA-512 fed piece by piece.
class Sha512 {
  public:
    Sha512() : ctx_(EVP_MD_CTX_new()) {
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha512(), nullptr) == 1;
    }
    void Update(const unsigned char* data, std::size_t size) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), data, size) == 1;
    }
    std::optional<std::array<unsigned char, kDigestSize>> Final() {
        std::array<unsigned char, kDigestSize> digest{};
        unsigned int length = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length) != 1 ||
            length != kDigestSize) {
            return std::nullopt;
        }
        return digest;
    }

  private:
    MdCtxPtr ctx_;
    bool ok_ = false;
};

// The message that is signed, from the hash of the content so far and the block's header.
std::optional<Message> SignedMessage(Sha512& content, const Header& header) {
    content.Update(header.data(), header.size());
    auto digest = content.Final();
    if (!digest) return std::nullopt;
    Message message{};
    std::copy(header.begin(), header.end(), message.begin());
    std::copy(digest->begin(), digest->end(), message.begin() + kHeaderSize);
    return message;
}

enum class StreamStatus { Ok, ReadFailed, SinkFailed };
using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

// Reads `in` to its end. Every byte except the last kSignatureBlockSize goes to `sink` in
// order; those last bytes (fewer when the file is shorter) are left in `tail`. The size is
// not asked for in advance, so a file that grows while it is read is still read consistently.
StreamStatus StreamHoldingTail(platform::File& in, const Sink& sink, Bytes& tail) {
    Bytes buffer(kSignatureBlockSize + kReadChunk);
    std::size_t held = 0;
    for (;;) {
        std::int64_t n = in.Read(buffer.data() + held, kReadChunk);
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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

KeyPtr ParsePublicKey(std::string_view hex) {
    if (hex.size() != 2 * kPublicKeySize) return nullptr;
    std::array<unsigned char, kPublicKeySize> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return nullptr;
        raw[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return KeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()));
}

bool VerifyMessage(EVP_PKEY* key, const Message& message, const unsigned char* signature) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1 &&
           EVP_DigestVerify(ctx.get(), signature, kSignatureSize, message.data(), message.size()) ==
               1;
}

std::optional<Signature> SignMessage(EVP_PKEY* key, const Message& message) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    Signature signature{};
    std::size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
        length != kSignatureSize) {
        return std::nullopt;
    }
    return signature;
}

// Never asks for a passphrase: an encrypted key is refused instead of prompting.
int NoPassphrase(char*, int, int, void*) {
    return -1;
}

SignResult LoadPrivateKey(const std::string& path, KeyPtr& key) {
    auto in = platform::File::Open(path, platform::File::Mode::Read);
    if (!in) return SignResult::KeyUnreadable;
    std::vector<char> pem(kMaxKeyFileSize + 1);
    std::size_t size = 0;
    std::int64_t n = 0;
    while (size < pem.size() && (n = in->Read(pem.data() + size, pem.size() - size)) > 0) {
        size += static_cast<std::size_t>(n);
    }
    SignResult result = n < 0 ? SignResult::KeyUnreadable : SignResult::KeyInvalid;
    if (n >= 0 && size <= kMaxKeyFileSize) {
        std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(size)));
        if (bio) key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
        if (key && EVP_PKEY_is_a(key.get(), "ED25519")) result = SignResult::Signed;
    }
    OPENSSL_cleanse(pem.data(), pem.size());
    return result;
}

// Streams `path` into the open `out`, leaving out a block it already ends in, and appends
// the new block; the hash covers exactly the bytes written before the block.
SignResult WriteSignedCopy(const std::string& path, EVP_PKEY* key, std::uint32_t version,
                           platform::File& out) {
    auto in = platform::File::Open(path, platform::File::Mode::Read);
    if (!in) return SignResult::FileUnreadable;
    Sha512 hash;
    std::uint64_t contentSize = 0;
    auto copy = [&](const unsigned char* data, std::size_t size) {
        hash.Update(data, size);
        contentSize += size;
        return out.Write(data, size);
    };
    Bytes tail;
    StreamStatus status = StreamHoldingTail(*in, copy, tail);
    if (status == StreamStatus::ReadFailed) return SignResult::FileUnreadable;
    if (status == StreamStatus::SinkFailed) return SignResult::WriteFailed;
    if (!BlockVersion(tail) && !copy(tail.data(), tail.size())) return SignResult::WriteFailed;
    if (contentSize == 0) return SignResult::EmptyFile;

    Header header = MakeHeader(version);
    auto message = SignedMessage(hash, header);
    auto signature = message ? SignMessage(key, *message) : std::nullopt;
    if (!signature) return SignResult::KeyInvalid;
    if (!out.Write(header.data(), header.size()) ||
        !out.Write(signature->data(), signature->size()) || !out.Close()) {
        return SignResult::WriteFailed;
    }
    return SignResult::Signed;
}

}  // namespace

VerifyResult VerifyClient(const std::string& path, std::string_view publicKeyHex,
                          std::uint32_t minimumVersion, std::uint32_t* signedVersion) {
    KeyPtr key = ParsePublicKey(publicKeyHex);
    if (!key) return VerifyResult::BadKey;
    auto in = platform::File::Open(path, platform::File::Mode::Read);
    if (!in) return VerifyResult::Unreadable;

    Sha512 hash;
    Bytes tail;
    auto feed = [&hash](const unsigned char* data, std::size_t size) {
        hash.Update(data, size);
        return true;
    };
    if (StreamHoldingTail(*in, feed, tail) != StreamStatus::Ok) return VerifyResult::Unreadable;
    auto version = BlockVersion(tail);
    if (!version) return VerifyResult::NotSigned;

    Header header{};
    std::copy_n(tail.begin(), kHeaderSize, header.begin());
    auto message = SignedMessage(hash, header);
    if (!message || !VerifyMessage(key.get(), *message, tail.data() + kHeaderSize)) {
        return VerifyResult::BadSignature;
    }
    if (signedVersion) *signedVersion = *version;
    // Checked only after the signature, so that a forged version never gets this far.
    if (*version < minimumVersion) return VerifyResult::Rollback;
    return VerifyResult::Authentic;
}

SignResult SignClient(const std::string& privateKeyPath, const std::string& path,
                      std::uint32_t version) {
    KeyPtr key;
    SignResult loaded = LoadPrivateKey(privateKeyPath, key);
    if (loaded != SignResult::Signed) return loaded;
    if (platform::FileSize64(path) < 0) return SignResult::FileUnreadable;

    const std::string staging = path + ".signing";
    auto out = platform::File::Open(staging, platform::File::Mode::WriteTruncate);
    if (!out) return SignResult::WriteFailed;
    SignResult result = WriteSignedCopy(path, key.get(), version, *out);
    out.reset();
    if (result == SignResult::Signed && !platform::RenameReplace(staging, path)) {
        result = SignResult::WriteFailed;
    }
    if (result != SignResult::Signed) platform::DeleteFileAt(staging);
    return result;
}

std::optional<std::uint32_t> ReadSignedVersion(const std::string& path) {
    auto in = platform::File::Open(path, platform::File::Mode::Read);
    if (!in) return std::nullopt;
    Bytes tail;
    auto skip = [](const unsigned char*, std::size_t) { return true; };
    if (StreamHoldingTail(*in, skip, tail) != StreamStatus::Ok) return std::nullopt;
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
        case VerifyResult::BadKey:
            return "the public key is not a valid 64-hex-digit key";
    }
    return "unknown result";
}

std::string_view Describe(SignResult result) {
    switch (result) {
        case SignResult::Signed:
            return "signed";
        case SignResult::KeyUnreadable:
            return "the private key file cannot be read";
        case SignResult::KeyInvalid:
            return "the private key is not an unencrypted Ed25519 key in PEM form";
        case SignResult::FileUnreadable:
            return "the file to sign cannot be read";
        case SignResult::EmptyFile:
            return "the file to sign is empty";
        case SignResult::WriteFailed:
            return "the signed file could not be written";
    }
    return "unknown result";
}

}  // namespace zem::update
