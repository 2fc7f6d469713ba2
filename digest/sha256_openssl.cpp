// Sha256Hash on libcrypto, which picks the processor's SHA instructions where it has them.
#include <openssl/evp.h>

#include "digest/sha256.h"

namespace zem::digest {

struct Sha256Hash::State {
    EVP_MD_CTX* context = nullptr;
    bool ok = false;
};

Sha256Hash::Sha256Hash() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    state_->ok = state_->context && EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1;
}

Sha256Hash::~Sha256Hash() {
    EVP_MD_CTX_free(state_->context);
}

bool Sha256Hash::Update(const void* data, std::size_t size) {
    state_->ok = state_->ok && EVP_DigestUpdate(state_->context, data, size) == 1;
    return state_->ok;
}

std::optional<Sha256Digest> Sha256Hash::Final() {
    Sha256Digest digest{};
    unsigned int length = 0;
    const bool done = state_->ok &&
                      EVP_DigestFinal_ex(state_->context, digest.data(), &length) == 1 &&
                      length == digest.size();
    state_->ok = false;
    if (!done) return std::nullopt;
    return digest;
}

}  // namespace zem::digest
