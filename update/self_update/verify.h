// The check a new client in "new_zem.exe" passes before it is started: its signature with the
// run's key and a version not older than the running program's. Window thread.
#pragma once

#include <cstdint>
#include <string>

#include "update/list/client_names.h"
#include "update/signed_formats/client_signature.h"

namespace zem::app {
class JobReport;
struct RunSettings;
}  // namespace zem::app

namespace zem::update::self_update {

// What a new client must satisfy before it is started.
struct ClientTrust {
    std::string publicKeyHex;      // 64 hex digits
    std::uint32_t minimumVersion;  // the running program's client version
};

// The run's key and this program's version.
ClientTrust ClientTrustOf(const app::RunSettings& settings);

// True when "new_zem.exe" is authentic under `trust`. A client that fails the check is
// deleted, so that nobody starts it by hand either, and the failure goes to `report`.
bool AcceptNewClient(const ClientTrust& trust, const app::JobReport& report);

}  // namespace zem::update::self_update
