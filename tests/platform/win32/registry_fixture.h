// Registry values that a test writes and removes again: the user's Internet settings and the
// machine's WinHTTP settings, as the proxy sources read them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zem::test {

inline constexpr wchar_t kConnectionsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// Writes (or, with no bytes, deletes) a binary value under kConnectionsKey.
inline bool WriteConnectionsValue(HKEY root, REGSAM view, const wchar_t* name,
                                  const std::vector<std::uint8_t>& bytes) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root, kConnectionsKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status = bytes.empty() ? ::RegDeleteValueW(key, name)
                                   : ::RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(),
                                                      static_cast<DWORD>(bytes.size()));
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS || (bytes.empty() && status == ERROR_FILE_NOT_FOUND);
}

inline void AppendDword(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void AppendCounted(std::vector<std::uint8_t>& out, const std::string& text) {
    AppendDword(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The user's "DefaultConnectionSettings": flags 2 a fixed proxy, 4 a configuration script,
// 8 automatic detection.
inline std::vector<std::uint8_t> ConnectionSettings(std::uint32_t flags, const std::string& proxy,
                                                    const std::string& scriptUrl) {
    std::vector<std::uint8_t> out;
    AppendDword(out, 0x46);
    AppendDword(out, 1);
    AppendDword(out, flags | 1);
    AppendCounted(out, proxy);
    AppendCounted(out, "");
    AppendCounted(out, scriptUrl);
    out.resize(out.size() + 32, 0);
    return out;
}

// A "WinHttpSettings" value with the given header number and the proxy bit set.
inline std::vector<std::uint8_t> WinHttpSettings(std::uint32_t header, const std::string& proxy) {
    std::vector<std::uint8_t> out;
    AppendDword(out, header);
    AppendDword(out, 0);
    AppendDword(out, 3);
    AppendCounted(out, proxy);
    AppendCounted(out, "<local>");
    return out;
}

// Puts every value the proxy tests touch back to "not there" when it goes.
class ProxyRegistry {
  public:
    ProxyRegistry() { Clear(); }
    ~ProxyRegistry() { Clear(); }
    ProxyRegistry(const ProxyRegistry&) = delete;
    ProxyRegistry& operator=(const ProxyRegistry&) = delete;

    bool SetUser(const std::vector<std::uint8_t>& bytes) {
        return WriteConnectionsValue(HKEY_CURRENT_USER, 0, L"DefaultConnectionSettings", bytes);
    }
    // The machine value in the 64-bit view (what the program reads under WOW64) or in the
    // 32-bit view (what a 32-bit WinHTTP reads for its default configuration).
    bool SetMachine(bool view64, const std::vector<std::uint8_t>& bytes) {
        return WriteConnectionsValue(HKEY_LOCAL_MACHINE, view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY,
                                     L"WinHttpSettings", bytes);
    }

  private:
    void Clear() {
        SetUser(ConnectionSettings(0, "", ""));
        SetMachine(true, {});
        SetMachine(false, {});
    }
};

}  // namespace zem::test
