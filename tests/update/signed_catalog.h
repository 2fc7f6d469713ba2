// Vendor keys and signed catalog manifests for the tests of the program's check. The key is
// made straight with OpenSSL in a folder of its own (never on the card); the manifest is
// signed with the signing library the vendor's tool uses.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/tools/signing_fixture.h"
#include "tools/catalog_signing.h"
#include "update/catalog/catalog_check.h"
#include "update/signed_formats/catalog_manifest.h"

namespace zem::test {

struct VendorKey {
    std::string pemPath;  // absolute
    std::string publicHex;
};

inline VendorKey MakeVendorKey(const std::filesystem::path& folder, const std::string& name) {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
    const std::filesystem::path path = folder / name;
    WriteWholeFile(path, Pem(key.get()));
    return {path.string(), Hex(raw, size)};
}

inline digest::Sha256Digest Sha256Of(std::string_view bytes) {
    digest::Sha256Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

inline std::int64_t NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// A manifest of version `version`, made an hour ago and valid for a day unless told.
inline update::CatalogManifest MakeManifest(std::uint64_t version) {
    update::CatalogManifest manifest;
    manifest.catalogVersion = version;
    manifest.created = NowSeconds() - 3600;
    manifest.expires = NowSeconds() + 86400;
    return manifest;
}

inline void AddFile(update::CatalogManifest& manifest, const std::string& name,
                    std::string_view content) {
    manifest.files.push_back({name, static_cast<std::uint32_t>(content.size()), Sha256Of(content)});
}

inline std::string Signed(const VendorKey& key, const update::CatalogManifest& manifest) {
    tools::ManifestSignResult why = tools::ManifestSignResult::Signed;
    auto text = tools::SignManifest(key.pemPath, manifest, &why);
    EXPECT_TRUE(text.has_value()) << static_cast<int>(why);
    return text.value_or("");
}

// Sets the program's catalog trust for the test's lifetime.
class CatalogTrustScope {
  public:
    CatalogTrustScope(update::CatalogPolicy policy, const std::string& publicHex) {
        update::SetCatalogTrust(update::CatalogTrust{policy, publicHex});
    }
    ~CatalogTrustScope() { update::SetCatalogTrust(std::nullopt); }
    CatalogTrustScope(const CatalogTrustScope&) = delete;
    CatalogTrustScope& operator=(const CatalogTrustScope&) = delete;
};

}  // namespace zem::test
