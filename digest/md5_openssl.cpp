// Md5Hash on libcrypto.
#include <openssl/evp.h>

#include "digest/md5.h"

namespace zem::digest {

struct Md5Hash::State {
    EVP_MD_CTX* context = nullptr;
    bool ok = false;
};

Md5Hash::Md5Hash() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    state_->ok = state_->context && EVP_DigestInit_ex(state_->context, EVP_md5(), nullptr) == 1;
}

Md5Hash::~Md5Hash() {
    EVP_MD_CTX_free(state_->context);
}

bool Md5Hash::Update(const void* data, std::size_t size) {
    state_->ok = state_->ok && EVP_DigestUpdate(state_->context, data, size) == 1;
    return state_->ok;
}

std::optional<Md5Digest> Md5Hash::Final() {
    Md5Digest digest{};
    unsigned int length = 0;
    if (!state_->ok || EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 ||
        length != digest.size()) {
        state_->ok = false;
        return std::nullopt;
    }
    state_->ok = false;
    return digest;
}

}  // namespace zem::digest
