#include "net/proxy_discovery.h"

#include <string_view>

#include "net/service_interface.h"
#include "text/utf8.h"

namespace zem::net {
namespace {

// "WinHttpSettings": header, a zero, flags, the proxy text's length L, then L bytes of text.
constexpr std::size_t kMinSettingsBytes = 20;
constexpr std::size_t kTextOffset = 16;
constexpr std::uint32_t kHeaderNative = 24;
constexpr std::uint32_t kHeaderWow64 = 40;
constexpr std::uint32_t kFlagProxyServer = 2;
constexpr std::uint32_t kMaxTextBytes = 1023;

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// The user's settings: the fixed proxy, else their automatic configuration (detection wins
// over a script when both are set).
std::string FromUserSettings(const ProxySources& sources, const std::string& serviceBaseUrl) {
    std::optional<platform::UserProxySettings> settings =
        sources.userSettings ? sources.userSettings() : std::nullopt;
    if (!settings) return {};
    if (!settings->proxy.empty()) return settings->proxy;
    if (!sources.automaticProxy) return {};
    std::string url = ProxyQueryUrl(serviceBaseUrl);
    if (settings->autoDetect) {
        return sources.automaticProxy(url, platform::AutoProxyMethod::Detect, {});
    }
    if (!settings->autoConfigUrl.empty()) {
        return sources.automaticProxy(url, platform::AutoProxyMethod::ConfigScript,
                                      settings->autoConfigUrl);
    }
    return {};
}

}  // namespace

bool DiscoverProxy(const std::string& serviceBaseUrl, std::string& proxy) {
    return DiscoverProxy(ProxySources{}, serviceBaseUrl, proxy);
}

bool DiscoverProxy(const ProxySources& sources, const std::string& serviceBaseUrl,
                   std::string& proxy) {
    std::string found = FromUserSettings(sources, serviceBaseUrl);
    if (found.empty() && sources.defaultProxy) found = sources.defaultProxy();
    if (found.empty()) {
        std::string registry;
        if (ReadWinHttpSettingsProxy(sources, registry)) found = registry;
    }
    if (found.empty()) return false;
    proxy = found;
    return true;
}

std::string ProxyQueryUrl(const std::string& baseUrl) {
    std::size_t scheme = baseUrl.find("://");
    if (scheme == std::string::npos) return baseUrl + "/";
    std::size_t pathStart = baseUrl.find('/', scheme + 3);
    return baseUrl.substr(0, pathStart) + "/";
}

bool ReadWinHttpSettingsProxy(const ProxySources& sources, std::string& proxy) {
    bool wow64 = sources.isWow64 && sources.isWow64();
    if (!sources.winHttpSettings) return false;
    std::optional<std::vector<std::uint8_t>> value = sources.winHttpSettings(wow64);
    return value && ParseWinHttpSettings(*value, wow64, proxy);
}

bool ParseWinHttpSettings(std::span<const std::uint8_t> value, bool wow64, std::string& proxy) {
    if (value.size() < kMinSettingsBytes) return false;
    if (LittleEndian32(value, 0) != (wow64 ? kHeaderWow64 : kHeaderNative)) return false;
    if (LittleEndian32(value, 4) != 0) return false;
    if ((LittleEndian32(value, 8) & kFlagProxyServer) == 0) return false;
    std::uint32_t length = LittleEndian32(value, 12);
    if (length > kMaxTextBytes || kTextOffset + length > value.size()) return false;
    std::string_view text(reinterpret_cast<const char*>(value.data()) + kTextOffset, length);
    // The text is read as a zero-terminated string.
    text = text.substr(0, text.find('\0'));
    proxy = text::Latin1ToUtf8(text);
    return true;
}

}  // namespace zem::net
