#include "tools/client_signing.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "tools/pe_checksum.h"
#include "update/signed_formats/signature_block.h"
#include "update/signed_formats/signed_file.h"

namespace zem::tools {
namespace {

using update::self_update::Signature;
using update::self_update::SignedMessage;

// An Ed25519 PEM key is about 120 bytes; anything far larger is not one.
constexpr std::size_t kMaxKeyFileSize = 16 * 1024;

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

std::optional<Signature> SignBytes(EVP_PKEY* key, const unsigned char* data, std::size_t size) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    Signature signature{};
    std::size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, data, size) != 1 ||
        length != signature.size()) {
        return std::nullopt;
    }
    return signature;
}

std::optional<Signature> SignMessage(EVP_PKEY* key, const SignedMessage& message) {
    return SignBytes(key, message.data(), message.size());
}

update::self_update::SignatureHeader MakeHeader(std::uint32_t version) {
    update::self_update::SignatureHeader header{};
    std::copy(update::self_update::kBlockMagic.begin(), update::self_update::kBlockMagic.end(),
              header.begin());
    update::self_update::PutLe32(header.data() + 8, update::self_update::kBlockFormatVersion);
    update::self_update::PutLe32(header.data() + 12, version);
    return header;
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

// Authenticode wants its table on an 8-byte boundary and pads the file to one otherwise; the
// block must end there already, or padding would come between it and the table.
constexpr std::uint64_t kTableAlignment = 8;

SignResult CheckLayout(const update::self_update::PeLayout& layout) {
    if (layout.kind == update::self_update::PeKind::Malformed) return SignResult::MalformedProgram;
    if (layout.certificateTable.size != 0) return SignResult::AuthenticodeFirst;
    return SignResult::Signed;
}

// Streams `path` into the open `out`, leaving out a block it already ends in, and appends
// the new block; the hash covers the bytes written before the block that the check hashes.
SignResult WriteSignedCopy(const std::string& path, EVP_PKEY* key, std::uint32_t version,
                           platform::File& out) {
    auto in = update::self_update::SignedFile::Open(path);
    if (!in) return SignResult::FileUnreadable;
    const update::self_update::PeLayout& layout = in->Layout();
    if (SignResult fits = CheckLayout(layout); fits != SignResult::Signed) return fits;
    update::self_update::Sha512Hash hash;
    std::uint64_t contentSize = 0;
    auto copy = [&](const unsigned char* data, std::size_t size) {
        update::self_update::HashSigned(hash, layout, data, size, contentSize);
        contentSize += size;
        return out.Write(data, size);
    };
    update::self_update::SignatureBytes tail;
    const update::self_update::StreamStatus status = in->Stream(copy, tail);
    if (status == update::self_update::StreamStatus::ReadFailed) return SignResult::FileUnreadable;
    if (status == update::self_update::StreamStatus::SinkFailed) return SignResult::WriteFailed;
    if (!update::self_update::BlockVersion(tail) && !copy(tail.data(), tail.size()))
        return SignResult::WriteFailed;
    if (contentSize == 0) return SignResult::EmptyFile;
    if (layout.kind == update::self_update::PeKind::Pe && contentSize % kTableAlignment != 0) {
        const update::self_update::SignatureBytes padding(
            kTableAlignment - contentSize % kTableAlignment, 0);
        if (!copy(padding.data(), padding.size())) return SignResult::WriteFailed;
    }

    const update::self_update::SignatureHeader header = MakeHeader(version);
    auto message = update::self_update::CoveredMessage(hash, header);
    auto signature = message ? SignMessage(key, *message) : std::nullopt;
    if (!signature) return SignResult::KeyInvalid;
    if (!out.Write(header.data(), header.size()) ||
        !out.Write(signature->data(), signature->size()) || !out.Close()) {
        return SignResult::WriteFailed;
    }
    return SignResult::Signed;
}

// The checksum sums the whole signed file, so a Windows program gets it in a second copy,
// `stamped`; `ready` names the file to move into place. The field is not signed.
SignResult StampChecksum(const std::string& staging, const std::string& stamped,
                         std::string& ready) {
    ready = staging;
    auto signedFile = update::self_update::SignedFile::Open(staging);
    if (!signedFile) return SignResult::WriteFailed;
    const update::self_update::PeLayout layout = signedFile->Layout();
    signedFile.reset();
    if (layout.kind != update::self_update::PeKind::Pe) return SignResult::Signed;
    if (!CopyWithPeChecksum(staging, stamped, layout.checksum)) return SignResult::WriteFailed;
    ready = stamped;
    return SignResult::Signed;
}

}  // namespace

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
    const std::string stamped = path + ".checksum";
    std::string ready = staging;
    if (result == SignResult::Signed) result = StampChecksum(staging, stamped, ready);
    if (result == SignResult::Signed && !platform::RenameReplace(ready, path)) {
        result = SignResult::WriteFailed;
    }
    for (const std::string& leftover : {staging, stamped})
        if (platform::PathExists(leftover)) platform::DeleteFileAt(leftover);
    return result;
}

SignResult SignWithKeyFile(const std::string& privateKeyPath, std::string_view message,
                           Signature& signature) {
    KeyPtr key;
    SignResult loaded = LoadPrivateKey(privateKeyPath, key);
    if (loaded != SignResult::Signed) return loaded;
    auto made = SignBytes(key.get(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size());
    if (!made) return SignResult::KeyInvalid;
    signature = *made;
    return SignResult::Signed;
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
        case SignResult::MalformedProgram:
            return "the file starts like a Windows program but its headers are malformed";
        case SignResult::AuthenticodeFirst:
            return "the program carries an Authenticode signature already: sign with zem-sign "
                   "first, then with Authenticode";
    }
    return "unknown result";
}

}  // namespace zem::tools
