// The vendor's catalog manifest (format in update/signed_formats/catalog_manifest.h and
// tools/README.md): made from a catalog folder and signed offline, and a folder checked against it.
// The signing tool's thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/client_signing.h"
#include "update/signed_formats/catalog_manifest.h"

namespace zem::tools {

// The manifest's name in a catalog folder, beside card/ and client/.
inline constexpr const char* kManifestFileName = "manifest.txt";
// Its appendix: the SHA-256 of every block index the service makes
// (update/signed_formats/catalog_blocks.h).
inline constexpr const char* kBlocksFileName = "manifest-blocks.txt";

// The whole signed text of `manifest`; nothing when a value is outside the format's limits
// (`why` is then FormatLimits) or the key cannot sign.
enum class ManifestSignResult { Signed, KeyUnreadable, KeyInvalid, FormatLimits };
std::optional<std::string> SignManifest(const std::string& privateKeyPath,
                                        const update::CatalogManifest& manifest,
                                        ManifestSignResult* why = nullptr);

// What a catalog folder holds as the manifest sees it: every file below card/ under its card
// name (folders joined by backslashes), with size and SHA-256, and client/zem.exe with the
// version in client/version. Files the service cannot list are left out with a warning.
struct CatalogContents {
    std::vector<update::ManifestFile> files;
    std::optional<update::ManifestClient> client;
    std::vector<std::string> warnings;
    std::string error;  // empty when the folder could be read
};
CatalogContents ReadCatalogContents(const std::filesystem::path& catalogDir);

struct CatalogSigning {
    std::string error;  // empty when the manifest was written
    std::vector<std::string> warnings;
    std::size_t files = 0;
};

// Writes catalogDir/manifest.txt for `version`, and its appendix manifest-blocks.txt, made at `now`
// (seconds since 1970, UTC) and expiring `expiresDays` later; written beside it and moved into
// place. A version not above the one of a manifest already there is refused, since cards that took
// that one would refuse this one.
CatalogSigning SignCatalog(const std::string& privateKeyPath,
                           const std::filesystem::path& catalogDir, std::uint64_t version,
                           std::int64_t expiresDays, std::int64_t now);

// Every way the folder and its manifest disagree (or the manifest fails its own check at
// `now`); empty when they agree.
std::vector<std::string> VerifyCatalog(const std::string& publicKeyHex,
                                       const std::filesystem::path& catalogDir, std::int64_t now);

}  // namespace zem::tools
