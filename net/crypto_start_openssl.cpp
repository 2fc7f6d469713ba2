// StartCryptoWithoutConfiguration on libcrypto: once started without configuration, a later
// request for it (libcurl's, on a build that uses libcrypto for TLS) loads none either.
#include <openssl/crypto.h>

#include "net/crypto_start.h"

namespace zem::net {

bool StartCryptoWithoutConfiguration() {
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
}

}  // namespace zem::net
