// POSIX proxy sources behind platform/proxy_sources.h: the proxy environment and libproxy.
#include <proxy.h>

#include "platform/proxy_sources.h"
#include "platform/system.h"

namespace zem::platform {

std::optional<UserProxySettings> ReadUserProxySettings() {
    UserProxySettings settings;
    // Lowercase first, as the tools that read these variables do.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        settings.proxy = EnvironmentValue(name);
        if (!settings.proxy.empty()) break;
    }
    settings.autoDetect = true;
    return settings;
}

std::string AutomaticProxyFor(const std::string& url, AutoProxyMethod, const std::string&) {
    pxProxyFactory* factory = px_proxy_factory_new();
    if (!factory) return {};
    std::string proxy;
    if (char** proxies = px_proxy_factory_get_proxies(factory, url.c_str())) {
        if (proxies[0] && std::string(proxies[0]) != "direct://") proxy = proxies[0];
        px_proxy_factory_free_proxies(proxies);
    }
    px_proxy_factory_free(factory);
    return proxy;
}

std::string DefaultProxyConfiguration() {
    return {};
}

bool IsWow64Process() {
    return false;
}

std::optional<std::vector<std::uint8_t>> ReadWinHttpSettingsValue(bool) {
    return std::nullopt;
}

}  // namespace zem::platform
