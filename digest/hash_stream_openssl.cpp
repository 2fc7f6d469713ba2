// HashStream on libcrypto's EVP digests, which pick the processor's SHA instructions where it
// has them.
#include <openssl/evp.h>

#include <algorithm>

#include "digest/hash_stream.h"

namespace zem::digest {
namespace {

const EVP_MD* DigestOf(HashAlgorithm algorithm) {
    return algorithm == HashAlgorithm::Md5 ? EVP_md5() : EVP_sha256();
}

}  // namespace

struct HashStream::State {
    EVP_MD_CTX* context = nullptr;
    bool ok = false;
};

HashStream::HashStream(HashAlgorithm algorithm) : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    state_->ok =
        state_->context && EVP_DigestInit_ex(state_->context, DigestOf(algorithm), nullptr) == 1;
}

HashStream::~HashStream() {
    EVP_MD_CTX_free(state_->context);
}

bool HashStream::Update(const void* data, std::size_t size) {
    state_->ok = state_->ok && EVP_DigestUpdate(state_->context, data, size) == 1;
    return state_->ok;
}

bool HashStream::FinishInto(std::uint8_t* out, std::size_t size) {
    // The digest lands in a buffer of the largest size, so that `out` is never overrun.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done =
        state_->ok && EVP_DigestFinal_ex(state_->context, digest, &length) == 1 && length == size;
    state_->ok = false;
    if (!done) return false;
    std::copy(digest, digest + length, out);
    return true;
}

}  // namespace zem::digest
