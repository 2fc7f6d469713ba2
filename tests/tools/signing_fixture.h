// Keys and signed clients for the tests of signing and of the check. Keys are made straight
// with OpenSSL, not with the signing tool, so the tests do not depend on the code that writes
// them.
#pragma once

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tools/client_signing.h"
#include "update/signed_formats/client_signature.h"

namespace zem::test {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

struct KeyPair {
    std::string pemPath;
    std::string publicHex;
};

inline std::string Pem(EVP_PKEY* key, const EVP_CIPHER* cipher = nullptr) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    char pass[] = "secret";
    PEM_write_bio_PrivateKey(bio.get(), key, cipher, reinterpret_cast<unsigned char*>(pass),
                             cipher ? 6 : 0, nullptr, nullptr);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

inline std::string Hex(const unsigned char* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    return hex;
}

inline KeyPair MakeKeyPair(const CardSandbox& card, const std::string& name) {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
    card.Write(name, Pem(key.get()));
    return {name, Hex(raw, size)};
}

inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

inline constexpr std::size_t kBlock = update::self_update::kSignatureBlockSize;

class ClientSignatureTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    // Writes `content` as `name` and signs it; the signed file's bytes.
    std::string Signed(const std::string& name, const std::string& content, std::uint32_t version,
                       const KeyPair& key) {
        card_.Write(name, content);
        EXPECT_EQ(tools::SignClient(key.pemPath, name, version), tools::SignResult::Signed);
        return card_.Read(name);
    }

    CardSandbox card_;
    KeyPair key_ = MakeKeyPair(card_, "key.pem");
    KeyPair otherKey_ = MakeKeyPair(card_, "other.pem");
};

}  // namespace zem::test
