// Finds the proxy for the update service: the first non-empty text of four sources in a fixed
// order (the user's fixed proxy, the user's automatic configuration, the default proxy
// configuration, the machine's "WinHttpSettings" value). Nothing is cached: every call asks
// anew. The text is handed on exactly as the source gave it (a host:port or a list).
//
// Threads: the caller's; it may block while automatic configuration runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/proxy_sources.h"

namespace zem::net {

// The sources, replaceable one by one (tests give their own). By default the platform's.
struct ProxySources {
    std::function<std::optional<platform::UserProxySettings>()> userSettings =
        platform::ReadUserProxySettings;
    std::function<std::string(const std::string& url, platform::AutoProxyMethod method,
                              const std::string& scriptUrl)>
        automaticProxy = platform::AutomaticProxyFor;
    std::function<std::string()> defaultProxy = platform::DefaultProxyConfiguration;
    std::function<bool()> isWow64 = platform::IsWow64Process;
    std::function<std::optional<std::vector<std::uint8_t>>(bool wow64View)> winHttpSettings =
        platform::ReadWinHttpSettingsValue;
};

// True with the proxy in `proxy` when a source yields a non-empty text; false otherwise, and
// `proxy` is left as it was. The first form asks the platform's sources.
bool DiscoverProxy(const std::string& serviceBaseUrl, std::string& proxy);
bool DiscoverProxy(const ProxySources& sources, const std::string& serviceBaseUrl,
                   std::string& proxy);

// The URL automatic configuration is asked about: scheme and host of `baseUrl` and a final "/".
std::string ProxyQueryUrl(const std::string& baseUrl);

// The proxy text of the machine's "WinHttpSettings" value: true when the value passes every
// check, with its text (each byte taken as the character of that code) in `proxy`, possibly
// empty. The second form checks the bytes of a value read with the given WOW64 answer.
bool ReadWinHttpSettingsProxy(const ProxySources& sources, std::string& proxy);
bool ParseWinHttpSettings(std::span<const std::uint8_t> value, bool wow64, std::string& proxy);

}  // namespace zem::net
