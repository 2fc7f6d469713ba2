// Authenticity of a downloaded client: a client is trusted only when it ends in a signature
// block written by zem-sign, the signature verifies with the build's public key and the
// version it carries is not older than the running program's.
//
// Signature block, the last 80 bytes of a signed file, or in a Windows program that also
// carries an Authenticode signature the 80 bytes right before its certificate table (see
// signed_file.h); integers little-endian:
//
//   offset  size  field
//        0     8  magic 7F 'Z' 'E' 'M' 'S' 'I' 'G' 0A
//        8     4  format version, 1
//       12     4  client version the file carries (340 for "340")
//       16    64  Ed25519 signature
//
// Ed25519 signs a whole message at once, so a file of any size is reduced first:
//   digest  = SHA-512 over every byte before the signature (the content, then block bytes 0..15);
//             in a Windows program without the header checksum and the security directory entry
//   message = block bytes 0..15 followed by digest (80 bytes)
//   signature = Ed25519(private key, message)
// Checking and signing stream the file through a fixed buffer: memory does not grow with size.
//
// Keys: the public key is the raw 32-byte key as 64 hex digits. Signing (tools/) takes the
// private key as an unencrypted PKCS#8 PEM file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/signed_formats/signature_block.h"
#include "zem_build_settings.h"

namespace zem::update::self_update {

// The client version of this build, as the service knows it (340 for 3.4.0).
inline constexpr std::uint32_t kClientVersionNumber = ZEM_CLIENT_VERSION;

enum class VerifyResult {
    Authentic,     // signature good, version >= minimum
    NotSigned,     // no block of a known format at the end (also an empty or short file)
    BadSignature,  // a block, but it does not match the file or the key
    Rollback,      // signature good, but the version is below the minimum
    Unreadable,    // the file cannot be opened or read
    BadLayout,     // a Windows program with odd headers or a misplaced certificate table
    BadKey,        // the public key is not 64 hex digits of a valid key
};

// Any thread; the self-update calls it on the window thread before it starts a new client.
// `signedVersion`, when given, receives the block's version once the signature verified.
VerifyResult VerifyClient(const std::string& path, std::string_view publicKeyHex,
                          std::uint32_t minimumVersion, std::uint32_t* signedVersion = nullptr);

using Ed25519PublicKey = std::array<unsigned char, kEd25519KeySize>;

// The key from 64 hex digits (either case); nothing when it is not a valid Ed25519 key. The
// catalog manifest is checked with the same key as a client.
std::optional<Ed25519PublicKey> ParsePublicKey(std::string_view hex);

// A short English reason, for the signing tool and test output.
std::string_view Describe(VerifyResult result);

// The version in the file's block, not verified: for showing, never for trusting.
// Nothing when the file has no block of a known format or cannot be read. Any thread.
std::optional<std::uint32_t> ReadSignedVersion(const std::string& path);

}  // namespace zem::update::self_update
