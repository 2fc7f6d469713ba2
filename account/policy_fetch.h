// The two downloads behind "View Privacy Policy": the policy page and its logo, each on a
// fresh session of its own without a proxy. Called on the thread that runs the consent
// dialog (the window thread); blocks until both transfers are over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/http_session.h"

namespace zem::account {

// The page below the site's base URL for a user-interface language: the Japanese one for 1041,
// the English one else.
std::string PolicyPageUrl(const std::string& siteBaseUrl, std::uint16_t uiLanguageId);
// The logo lies below the page, and its copy at the same place below the stored page.
std::string PolicyLogoUrl(const std::string& pageUrl);

struct PolicyDownload {
    int pageResult = 0;  // transfer results (net::TransferResult), 0 for success
    int logoResult = 0;
    std::optional<long> pageStatus;  // nothing when it could not be read
    std::string page;
    std::string logo;
};

// Both transfers always run, the logo's whatever the page's gave, on sessions made with
// `settings`.
PolicyDownload DownloadPolicy(const net::SessionSettings& settings, const std::string& pageUrl);

}  // namespace zem::account
