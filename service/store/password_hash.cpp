#include "service/store/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace zem::service {

namespace {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;

std::optional<std::string> Derive(std::string_view password, const std::string& salt,
                                  std::uint32_t iterations) {
    std::string out(kHashSize, '\0');
    int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.data()),
                               static_cast<int>(salt.size()), static_cast<int>(iterations),
                               EVP_sha256(), static_cast<int>(out.size()),
                               reinterpret_cast<unsigned char*>(out.data()));
    if (ok != 1) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<PasswordHash> MakePasswordHash(std::string_view password, std::uint32_t iterations) {
    auto salt = RandomBytes(kSaltSize);
    if (!salt || iterations == 0 || iterations > INT32_MAX) return std::nullopt;
    auto hash = Derive(password, *salt, iterations);
    if (!hash) return std::nullopt;
    return PasswordHash{std::move(*salt), std::move(*hash), iterations};
}

bool VerifyPassword(std::string_view password, const PasswordHash& stored) {
    if (stored.iterations == 0 || stored.iterations > INT32_MAX ||
        stored.hash.size() != kHashSize) {
        return false;
    }
    auto hash = Derive(password, stored.salt, stored.iterations);
    return hash && CRYPTO_memcmp(hash->data(), stored.hash.data(), kHashSize) == 0;
}

const PasswordHash& DecoyPasswordHash() {
    static const PasswordHash decoy = [] {
        auto secret = RandomBytes(kSaltSize);
        auto made = MakePasswordHash(secret ? *secret : std::string(kSaltSize, 'x'));
        return made ? *made
                    : PasswordHash{std::string(kSaltSize, '\0'), std::string(kHashSize, '\0'),
                                   kDefaultPasswordIterations};
    }();
    return decoy;
}

}  // namespace zem::service
