// What one run of the program reads: where the service and the vendor's site are, what its
// sessions trust and how long they wait, the key and the catalog rule that vouch for what it
// installs, and how many card files it fetches at once. The composition makes it once from the
// build settings and the environment and hands it to each job; a test makes its own.
#pragma once

#include <string>

#include "net/http_session.h"

namespace zem::app {

// The vendor's signed catalog manifest: never asked for, checked when the service sends one,
// or required (no manifest, no download).
enum class CatalogPolicy { Off, Offered, Required };

struct RunSettings {
    net::SessionSettings sessions;   // every session of the run is made with it
    std::string updatePublicKeyHex;  // 64 hex digits: a new client's and the manifest's key
    CatalogPolicy catalogPolicy = CatalogPolicy::Offered;
    unsigned connections = 1;  // card-file downloads in flight over HTTP/1.1
    unsigned streams = 1;      // the same as streams of one HTTP/2 connection
    // Where the process leaves its record when the window has gone: the run log (empty: none)
    // and the status box's last text (ZEM_STATUS_DUMP; empty: nowhere).
    std::string runLogPath;
    std::string statusDumpPath;
};

}  // namespace zem::app
