// Win32 proxy sources behind platform/proxy_sources.h: WinHTTP and the registry.
#include <windows.h>
#include <winhttp.h>

#include "platform/os/win32/wide_text.h"
#include "platform/proxy_sources.h"

namespace zem::platform {
namespace {

constexpr wchar_t kConnectionsKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// Takes a string that WinHTTP allocated and frees it.
std::string TakeGlobalString(LPWSTR text) {
    if (!text) return {};
    std::string taken = win32::Narrow(text);
    ::GlobalFree(text);
    return taken;
}

class WinHttpHandle {
  public:
    explicit WinHttpHandle(HINTERNET handle) : handle_(handle) {}
    ~WinHttpHandle() {
        if (handle_) ::WinHttpCloseHandle(handle_);
    }
    WinHttpHandle(const WinHttpHandle&) = delete;
    WinHttpHandle& operator=(const WinHttpHandle&) = delete;
    HINTERNET get() const { return handle_; }

  private:
    HINTERNET handle_;
};

}  // namespace

std::optional<UserProxySettings> ReadUserProxySettings() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
    UserProxySettings settings;
    settings.autoDetect = config.fAutoDetect != FALSE;
    settings.proxy = TakeGlobalString(config.lpszProxy);
    settings.autoConfigUrl = TakeGlobalString(config.lpszAutoConfigUrl);
    TakeGlobalString(config.lpszProxyBypass);
    return settings;
}

std::string AutomaticProxyFor(const std::string& url, AutoProxyMethod method,
                              const std::string& scriptUrl) {
    WinHttpHandle session(::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.get()) return {};
    const std::wstring wideScript = win32::Widen(scriptUrl);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (method == AutoProxyMethod::Detect) {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = wideScript.c_str();
    }
    options.fAutoLogonIfChallenged = FALSE;
    WINHTTP_PROXY_INFO info{};
    if (!::WinHttpGetProxyForUrl(session.get(), win32::Widen(url).c_str(), &options, &info)) {
        return {};
    }
    std::string proxy = TakeGlobalString(info.lpszProxy);
    TakeGlobalString(info.lpszProxyBypass);
    return proxy;
}

std::string DefaultProxyConfiguration() {
    WINHTTP_PROXY_INFO info{};
    if (!::WinHttpGetDefaultProxyConfiguration(&info)) return {};
    std::string proxy = TakeGlobalString(info.lpszProxy);
    TakeGlobalString(info.lpszProxyBypass);
    return proxy;
}

// Looked up by name: older systems have no such export.
bool IsWow64Process() {
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32");
    if (!kernel) return false;
    auto isWow64 = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

std::optional<std::vector<std::uint8_t>> ReadWinHttpSettingsValue(bool wow64View) {
    HKEY key = nullptr;
    const REGSAM access = KEY_READ | (wow64View ? KEY_WOW64_64KEY : 0);
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConnectionsKey, 0, access, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0, size = 0;
    std::optional<std::vector<std::uint8_t>> value;
    if (::RegQueryValueExW(key, L"WinHttpSettings", nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS &&
        type == REG_BINARY) {
        std::vector<std::uint8_t> bytes(size);
        if (::RegQueryValueExW(key, L"WinHttpSettings", nullptr, &type, bytes.data(), &size) ==
                ERROR_SUCCESS &&
            type == REG_BINARY) {
            bytes.resize(size);
            value = std::move(bytes);
        }
    }
    ::RegCloseKey(key);
    return value;
}

}  // namespace zem::platform
