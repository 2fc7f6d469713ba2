// The system's proxy settings, the sources that proxy discovery asks in turn. On Windows they
// are the user's Internet settings, WinHTTP's automatic configuration and default proxy, and
// the machine's "WinHttpSettings" registry value. On POSIX the user's settings are the proxy
// environment, automatic configuration goes through libproxy (PAC, WPAD, desktop settings),
// and the last two sources do not exist. Proxy texts are handed on as the source gives them.
//
// Threads: any; the automatic configuration may block while it detects or runs a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zem::platform {

struct UserProxySettings {
    std::string proxy;          // a fixed proxy, empty when none is set
    bool autoDetect = false;    // automatic detection is on
    std::string autoConfigUrl;  // a configuration script, empty when none is set
};

// How automatic configuration is asked.
enum class AutoProxyMethod { Detect, ConfigScript };

// The current user's proxy settings; nothing when they cannot be read. On POSIX: the first of
// http_proxy, HTTP_PROXY, all_proxy, ALL_PROXY that is set, with automatic detection on so
// that libproxy is asked whenever the environment names no proxy.
std::optional<UserProxySettings> ReadUserProxySettings();

// The proxy that automatic configuration chooses for `url`, by detection or by the script at
// `scriptUrl`; empty when it chooses none or fails. On POSIX libproxy decides how (the method
// and script are its own settings); its first answer counts, and "direct://" is no proxy.
std::string AutomaticProxyFor(const std::string& url, AutoProxyMethod method,
                              const std::string& scriptUrl);

// WinHTTP's default proxy configuration; empty when none (always on POSIX).
std::string DefaultProxyConfiguration();

// True when the program is a 32-bit process on 64-bit Windows (never on POSIX).
bool IsWow64Process();

// The bytes of the machine's "WinHttpSettings" value (read from the 64-bit registry view when
// `wow64View`); nothing when the key or value is missing or the value is not REG_BINARY
// (always nothing on POSIX).
std::optional<std::vector<std::uint8_t>> ReadWinHttpSettingsValue(bool wow64View);

}  // namespace zem::platform
