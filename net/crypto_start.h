// The crypto library's start. Its configuration file would be read from a folder the card
// can stand for (a path without a drive letter is the current drive on Windows), and such a
// file can make it load a library as code: the program asks for no configuration at all.
// Call first, before any digest, signature check or transfer. Main thread.
#pragma once

namespace zem::net {

// Starts the crypto library with no configuration loaded, now or later; false when it could
// not be started (the digests then fail as they would without it).
bool StartCryptoWithoutConfiguration();

}  // namespace zem::net
