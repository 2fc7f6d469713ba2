// The signed appendix of the catalog manifest: the SHA-256 of each card file's block index,
// bound to one manifest by that manifest's SHA-256, so that an index is trusted as its file is.
// It is a text of its own beside manifest.txt, which stays as it was: a program that does not
// know the appendix never asks for it. The vendor writes it with the manifest (zem-sign
// catalog); the format is in tools/README.md. Any thread.
//
//   zem catalog blocks 1
//   manifest <SHA-256 of manifest.txt>
//   indexes 1
//   index <SHA-256 of the block index> Data\cars\a.bin
//   signature <Ed25519 signature, 128 lowercase hex digits>
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/sha256.h"

namespace zem::update {

inline constexpr std::string_view kBlocksMagic = "zem catalog blocks 1\n";
// Keeps the signed bytes apart from a manifest's and a client's.
inline constexpr std::string_view kBlocksContext = "zem catalog blocks signature v1";

struct IndexDigest {
    std::string name;  // card path, backslashes, UTF-8
    digest::Sha256Digest sha256{};
};

struct CatalogBlocks {
    digest::Sha256Digest manifestSha256{};
    std::vector<IndexDigest> indexes;  // sorted by name, each once

    const digest::Sha256Digest* Find(std::string_view name) const;
};

// Reads `text`, checks its signature with `publicKeyHex` and that it belongs to the manifest
// whose bytes have `manifestSha256`; nothing unless all of that holds.
std::optional<CatalogBlocks> ReadCatalogBlocks(std::string_view text, std::string_view publicKeyHex,
                                               const digest::Sha256Digest& manifestSha256);

// The text before the signature line (indexes sorted here), and what the signature signs;
// nothing when a value is outside the format.
std::optional<std::string> CatalogBlocksBody(CatalogBlocks blocks);
std::string CatalogBlocksSignedMessage(std::string_view body);

}  // namespace zem::update
