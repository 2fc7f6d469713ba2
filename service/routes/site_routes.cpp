// The vendor web site's privacy-policy pages and logo, built in unless the catalog's site/
// folder holds its own.
#include "service/catalog/site_content.h"
#include "service/common/small_file.h"
#include "service/routes/routes.h"

namespace zem::service {

namespace {

constexpr std::size_t kSiteFileLimit = 4u << 20;

std::optional<std::string> ReadOverride(const std::filesystem::path& path) {
    return ReadSmallFile(path, kSiteFileLimit);
}

PolicyLanguage LanguageOf(const httplib::Request& request) {
    return request.matches[1].str() == "jp" ? PolicyLanguage::Japanese : PolicyLanguage::English;
}

void HandlePolicyPage(ServiceContext& context, const httplib::Request& request,
                      httplib::Response& response) {
    PolicyLanguage language = LanguageOf(request);
    std::filesystem::path siteDir = context.CurrentCatalog()->siteDir;
    const char* folder = language == PolicyLanguage::Japanese ? "jp" : "en";
    auto page = siteDir.empty() ? std::nullopt : ReadOverride(siteDir / folder / "index.html");
    response.status = 200;
    response.set_content(page ? *page : std::string(BuiltInPolicyPage(language)),
                         "text/html; charset=utf-8");
}

void HandleLogo(ServiceContext& context, const httplib::Request&, httplib::Response& response) {
    std::filesystem::path siteDir = context.CurrentCatalog()->siteDir;
    auto logo = siteDir.empty() ? std::nullopt : ReadOverride(siteDir / std::string(kLogoName));
    response.status = 200;
    response.set_content(logo ? *logo : BuiltInLogoPng(), "image/png");
}

}  // namespace

void AddSiteRoutes(httplib::Server& server, ServiceContext& context) {
    RouteGet(server, context, "/priv-policy/usr-reg/(en|jp)/", HandlePolicyPage);
    RouteGet(server, context, "/priv-policy/usr-reg/(en|jp)/qv-logo/qv-logo_QV_0\\.6\\.png",
             HandleLogo);
}

}  // namespace zem::service
