#include "tools/signing_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "platform/files.h"

namespace zem::tools {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::optional<std::string> PrivatePem(EVP_PKEY* key) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_secmem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::nullopt;
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0) return std::nullopt;
    return std::string(data, static_cast<std::size_t>(size));
}

std::optional<std::string> PublicHex(EVP_PKEY* key) {
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &size) != 1 || size != sizeof raw)
        return std::nullopt;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : raw) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex + "\n";
}

// Creates a file that did not exist, readable by its owner only when `secret`, so that a
// private key is never readable by others, not even for a moment.
bool WriteNewFile(const std::string& path, const std::string& bytes, bool secret) {
    std::string native = platform::NativePath(path);
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, secret ? 0600 : 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok) ::unlink(native.c_str());
    return ok;
}

}  // namespace

KeygenResult GenerateKeyPair(const std::string& privatePath, const std::string& publicHexPath) {
    if (platform::PathExists(privatePath) || platform::PathExists(publicHexPath))
        return KeygenResult::Exists;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) return KeygenResult::GenerateFailed;
    auto pem = PrivatePem(key.get());
    auto hex = PublicHex(key.get());
    if (!pem || !hex) return KeygenResult::GenerateFailed;

    bool ok = WriteNewFile(privatePath, *pem, true);
    OPENSSL_cleanse(pem->data(), pem->size());
    if (!ok) return KeygenResult::WriteFailed;
    if (!WriteNewFile(publicHexPath, *hex, false)) {
        platform::DeleteFileAt(privatePath);
        return KeygenResult::WriteFailed;
    }
    return KeygenResult::Written;
}

std::string_view Describe(KeygenResult result) {
    switch (result) {
        case KeygenResult::Written:
            return "key pair written";
        case KeygenResult::Exists:
            return "a key file of that name exists already; not replaced";
        case KeygenResult::GenerateFailed:
            return "the key pair could not be generated";
        case KeygenResult::WriteFailed:
            return "the key files could not be written";
    }
    return "unknown result";
}

}  // namespace zem::tools
