#include "account/policy_fetch.h"

#include "net/http_session.h"
#include "platform/language_id.h"

namespace zem::account {

std::string PolicyPageUrl(const std::string& siteBaseUrl, std::uint16_t uiLanguageId) {
    const char* language = uiLanguageId == platform::kLangJapanese ? "jp" : "en";
    return siteBaseUrl + "/priv-policy/usr-reg/" + language + "/";
}

std::string PolicyLogoUrl(const std::string& pageUrl) {
    return pageUrl + "qv-logo/qv-logo_QV_0.6.png";
}

PolicyDownload DownloadPolicy(const net::SessionSettings& settings, const std::string& pageUrl) {
    // Fresh sessions with no proxy set: the policy pages are fetched directly.
    net::HttpSession pageSession(settings);
    net::HttpSession logoSession(settings);
    PolicyDownload download;

    pageSession.ClearReply();
    pageSession.SetUrl(pageUrl);
    download.pageResult = pageSession.Perform();

    logoSession.ClearReply();
    logoSession.SetUrl(PolicyLogoUrl(pageUrl));
    download.logoResult = logoSession.Perform();

    long status = 0;
    if (pageSession.QueryResponseCode(status)) download.pageStatus = status;
    download.page = pageSession.Reply();
    download.logo = logoSession.Reply();
    return download;
}

}  // namespace zem::account
