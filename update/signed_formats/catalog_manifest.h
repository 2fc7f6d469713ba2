// The vendor's signed catalog manifest: every card file a list of one catalog can hand out,
// with its size and SHA-256, the client the catalog offers, a version that only grows, and
// when it was made and expires. The vendor writes it offline (zem-sign catalog); the program
// takes it from the service and trusts the list's files only as far as it agrees. The text
// format is defined in tools/README.md; this file is its one reader and writer. Any thread.
//
//   zem catalog manifest 1
//   catalog-version 12
//   created 2026-12-26T07:40:00Z
//   expires 2027-01-25T07:40:00Z
//   client 341 <SHA-256, 64 lowercase hex digits>          (optional)
//   files 2
//   file 1024 <SHA-256> Data\cars\a.bin
//   file 0 <SHA-256> Reports\table.css
//   signature <Ed25519 signature, 128 lowercase hex digits>
//
// Lines end in LF alone; files are sorted by name (bytes), no name twice. The signature covers
// kManifestContext, a zero byte, and every byte before "signature ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/sha256.h"

namespace zem::update {

inline constexpr std::string_view kManifestMagic = "zem catalog manifest 1\n";
// Keeps the signed bytes apart from a client's, whose message starts with its block magic.
inline constexpr std::string_view kManifestContext = "zem catalog manifest signature v1";
inline constexpr std::size_t kMaxManifestBytes = 24u << 20;
inline constexpr std::size_t kMaxManifestFiles = 65535;  // as many as a list can have
inline constexpr std::size_t kMaxManifestNameBytes = 247;

struct ManifestFile {
    std::string name;  // card path, backslashes, UTF-8
    std::uint32_t size = 0;
    digest::Sha256Digest sha256{};
};

struct ManifestClient {
    std::uint32_t version = 0;
    digest::Sha256Digest sha256{};
};

struct CatalogManifest {
    std::uint64_t catalogVersion = 0;
    std::int64_t created = 0;  // seconds since 1970-01-01 UTC
    std::int64_t expires = 0;
    std::optional<ManifestClient> client;
    std::vector<ManifestFile> files;  // sorted by name

    const ManifestFile* Find(std::string_view name) const;
};

enum class ManifestFault {
    None,
    NotAManifest,  // does not begin with kManifestMagic
    TooLarge,
    Malformed,     // a line out of place or out of its limits
    BadSignature,  // the signature does not verify with the key
    BadKey,        // the public key is not 64 hex digits of a valid key
};

struct ManifestReading {
    ManifestFault fault = ManifestFault::NotAManifest;
    std::string detail;  // for a malformed one: the line and what is wrong with it
    std::optional<CatalogManifest> manifest;
};

// Reads `text` and checks its signature with `publicKeyHex`; the manifest only when both hold.
ManifestReading ReadManifest(std::string_view text, std::string_view publicKeyHex);

// The text up to (not including) its signature line, sorted as the format wants; the files
// of `manifest` are sorted here. Nothing when a value is out of the format's limits.
std::optional<std::string> ManifestBody(CatalogManifest manifest);
// What the signature signs, for a body.
std::string ManifestSignedMessage(std::string_view body);
// The last line for a signature of 64 bytes.
std::string ManifestSignatureLine(const unsigned char* signature);

// "2026-12-26T07:40:00Z" and back; nothing for text of any other form.
std::string FormatManifestTime(std::int64_t secondsSince1970);
std::optional<std::int64_t> ParseManifestTime(std::string_view text);

std::string Sha256Hex(const digest::Sha256Digest& digest);

}  // namespace zem::update
