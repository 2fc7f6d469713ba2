// Sha512Hash and the Ed25519 verification on libcrypto.
#include <openssl/evp.h>

#include "update/signed_formats/signature_check.h"

namespace zem::update::self_update {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

KeyPtr PublicKey(std::span<const unsigned char, kEd25519KeySize> raw) {
    return KeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()));
}

}  // namespace

struct Sha512Hash::State {
    MdCtxPtr ctx{EVP_MD_CTX_new()};
    bool ok = false;
};

Sha512Hash::Sha512Hash() : state_(std::make_unique<State>()) {
    state_->ok = state_->ctx && EVP_DigestInit_ex(state_->ctx.get(), EVP_sha512(), nullptr) == 1;
}

Sha512Hash::~Sha512Hash() = default;

void Sha512Hash::Update(const unsigned char* data, std::size_t size) {
    state_->ok = state_->ok && EVP_DigestUpdate(state_->ctx.get(), data, size) == 1;
}

std::optional<Sha512Digest> Sha512Hash::Final() {
    Sha512Digest digest{};
    unsigned int length = 0;
    const bool done = state_->ok &&
                      EVP_DigestFinal_ex(state_->ctx.get(), digest.data(), &length) == 1 &&
                      length == kSha512Size;
    state_->ok = false;
    if (!done) return std::nullopt;
    return digest;
}

bool AcceptsEd25519Key(std::span<const unsigned char, kEd25519KeySize> publicKey) {
    return PublicKey(publicKey) != nullptr;
}

bool VerifyEd25519(std::span<const unsigned char, kEd25519KeySize> publicKey,
                   std::span<const unsigned char> message,
                   std::span<const unsigned char, kEd25519SignatureSize> signature) {
    KeyPtr key = PublicKey(publicKey);
    MdCtxPtr ctx(EVP_MD_CTX_new());
    return key && ctx &&
           EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                            message.size()) == 1;
}

}  // namespace zem::update::self_update
