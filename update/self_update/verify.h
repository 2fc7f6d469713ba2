// The check a new client in "new_zem.exe" passes before it is started: its signature with the
// build's key and a version not older than the running program's. Window thread.
#pragma once

#include <cstdint>
#include <string>

#include "update/list/client_names.h"
#include "update/signed_formats/client_signature.h"

namespace zem::update::self_update {

// What a new client must satisfy before it is started.
struct ClientTrust {
    std::string publicKeyHex;      // 64 hex digits
    std::uint32_t minimumVersion;  // the running program's client version
};

// The build's key and this program's version.
ClientTrust BuildClientTrust();

// True when "new_zem.exe" is authentic under `trust`. A client that fails the check is
// deleted, so that nobody starts it by hand either, and the failure is shown.
bool AcceptNewClient(const ClientTrust& trust);

}  // namespace zem::update::self_update
