// Key pairs for signing clients. The signing tool's thread.
#pragma once

#include <string>
#include <string_view>

namespace zem::tools {

enum class KeygenResult { Written, Exists, GenerateFailed, WriteFailed };

// Makes a new Ed25519 key pair: the private key as unencrypted PKCS#8 PEM in a new file that
// only its owner may read, the public key as 64 hex digits and a newline. Never overwrites:
// when either file exists, nothing is written.
KeygenResult GenerateKeyPair(const std::string& privatePath, const std::string& publicHexPath);

std::string_view Describe(KeygenResult result);

}  // namespace zem::tools
