#include "service/service_context.h"

#include <cstdio>

namespace zem::service {

namespace {

// A Host header that is safe to repeat in a URL: a name or address and an optional port.
bool IsPlainHost(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

ServiceContext::ServiceContext(ServiceOptions options, std::unique_ptr<AccountStore> accounts,
                               std::shared_ptr<CatalogShelf> catalogs,
                               std::unique_ptr<SessionStore> sessions)
    : options_(std::move(options)),
      accounts_(std::move(accounts)),
      sessions_(std::move(sessions)),
      logins_(options_.logins),
      catalogs_(std::move(catalogs)) {
    if (!sessions_) {
        sessions_ =
            std::make_unique<SessionTable>(options_.sessionIdleLimit, options_.sessionCapacity);
    }
}

std::shared_ptr<const Catalog> ServiceContext::CurrentCatalog() {
    return catalogs_->Current();
}

void ServiceContext::ReplaceCatalog(std::shared_ptr<const Catalog> catalog) {
    catalogs_->Replace(std::move(catalog));
}

bool ServiceContext::TakeClientOffer(const std::string& serial) {
    if (!options_.clientOnce) return true;
    std::lock_guard<std::mutex> lock(offersMutex_);
    return clientOffered_.insert(serial).second;
}

std::string ServiceContext::BaseUrl(const httplib::Request& request) const {
    if (!options_.siteUrl.empty()) return options_.siteUrl;
    std::string host = request.get_header_value("Host");
    if (IsPlainHost(host)) return "http://" + host;
    return "http://" + options_.listenHost + ":" + std::to_string(boundPort_);
}

std::string ServiceContext::ClientAddress(const httplib::Request& request) const {
    if (options_.trustedProxy.empty() || request.remote_addr != options_.trustedProxy) {
        return request.remote_addr;
    }
    std::string forwarded = request.get_header_value("X-Real-IP");
    return forwarded.empty() || forwarded.size() > 64 ? request.remote_addr : forwarded;
}

std::string ServiceContext::SessionIdOf(const httplib::Request& request) {
    std::size_t count = request.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        auto value = CookieValue(request.get_header_value("Cookie", i), kSessionCookie);
        if (value) return *value;
    }
    return {};
}

void ServiceContext::Log(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace zem::service
