// Signing a client for the self-update (the format is in update/signed_formats/client_signature.h).
// The signing tool's thread. The program itself only checks signatures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "update/signed_formats/signature_block.h"

namespace zem::tools {

enum class SignResult {
    Signed,
    KeyUnreadable,      // the private key file cannot be read
    KeyInvalid,         // not an unencrypted Ed25519 private key in PEM
    FileUnreadable,     // the file to sign cannot be opened or read
    EmptyFile,          // nothing to sign (no bytes besides an old block)
    WriteFailed,        // the signed copy could not be written or moved into place
    MalformedProgram,   // "MZ" at the start, but headers the client's check would refuse
    AuthenticodeFirst,  // a certificate table already ends the file: wrong order
};

// Appends a block for `version` to the file at `path`, or replaces the block it already ends
// in, so a file never carries two. The signed file is written beside it and moved into place:
// on failure the original is left as it was. A Windows program is signed so that an
// Authenticode signature added afterwards leaves the block valid: it is padded with zeros to an
// 8-byte boundary before the block, and its header checksum and security directory entry are
// not signed; the checksum is then set to the signed file's own. The private key is an
// unencrypted PKCS#8 PEM file (as `openssl genpkey -algorithm ed25519` writes it).
SignResult SignClient(const std::string& privateKeyPath, const std::string& path,
                      std::uint32_t version);

// An Ed25519 signature of `message` with the private key file (as SignClient reads it): Signed,
// or KeyUnreadable or KeyInvalid.
SignResult SignWithKeyFile(const std::string& privateKeyPath, std::string_view message,
                           update::self_update::Signature& signature);

std::string_view Describe(SignResult result);

}  // namespace zem::tools
