// Sessions of a test's own: the service (and the site) at a test server's URL, the system's
// roots alone, and the default limits unless the test shortens them.
#pragma once

#include <string>

#include "net/http_session.h"

namespace zem::test {

inline net::SessionSettings SessionsAt(const std::string& baseUrl,
                                       const net::TransferLimits& limits = {}) {
    net::SessionSettings settings;
    settings.serviceBaseUrl = baseUrl;
    settings.siteBaseUrl = baseUrl;
    settings.limits = limits;
    return settings;
}

}  // namespace zem::test
