// The machine's "WinHttpSettings" value as the registry may hold it: the bytes are handed to
// proxy discovery as that source's value, in both process kinds, and the verdict and the text
// are compared with a reading of the layout done here.
#include <optional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "net/proxy_discovery.h"

namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& v, std::size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | std::uint32_t{v[at + 3]} << 24;
}

// The proxy text the value carries, bytes as they stand up to a zero byte; nothing when the
// value fails a test.
std::optional<std::string> ExpectedText(const std::vector<std::uint8_t>& v, bool wow64) {
    if (v.size() < 20) return std::nullopt;
    if (Le32(v, 0) != (wow64 ? 40u : 24u) || Le32(v, 4) != 0 || !(Le32(v, 8) & 2))
        return std::nullopt;
    std::uint32_t length = Le32(v, 12);
    if (length >= 1024 || 16 + length > v.size()) return std::nullopt;
    std::string text(v.begin() + 16, v.begin() + 16 + length);
    return text.substr(0, text.find('\0'));
}

// Back from UTF-8 to one byte per character; nothing when `utf8` is not the UTF-8 form of
// characters 1 to 255.
std::optional<std::string> Latin1Of(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x01 && c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        if ((c != 0xC2 && c != 0xC3) || i + 1 == utf8.size()) return std::nullopt;
        unsigned char next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        bytes += static_cast<char>((c & 0x03) << 6 | (next & 0x3F));
    }
    return bytes;
}

zem::net::ProxySources RegistryOnly(const std::vector<std::uint8_t>& value, bool wow64) {
    zem::net::ProxySources sources;
    sources.userSettings = [] { return std::optional<zem::platform::UserProxySettings>{}; };
    sources.automaticProxy = [](const std::string&, zem::platform::AutoProxyMethod,
                                const std::string&) { return std::string(); };
    sources.defaultProxy = [] { return std::string(); };
    sources.isWow64 = [wow64] { return wow64; };
    sources.winHttpSettings = [value, wow64](bool wow64View) {
        ZEM_FUZZ_CHECK(wow64View == wow64);  // the 64-bit view exactly when under WOW64
        return std::optional<std::vector<std::uint8_t>>(value);
    };
    return sources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> value(data, data + size);
    for (bool wow64 : {false, true}) {
        const zem::net::ProxySources sources = RegistryOnly(value, wow64);
        std::optional<std::string> expected = ExpectedText(value, wow64);

        std::string proxy = "unchanged";
        bool passed = zem::net::ReadWinHttpSettingsProxy(sources, proxy);
        ZEM_FUZZ_CHECK(passed == expected.has_value());
        if (passed) ZEM_FUZZ_CHECK(Latin1Of(proxy) == expected);

        // Discovery takes the value only when its text is not empty, and then as read above.
        std::string discovered = "unchanged";
        bool found = zem::net::DiscoverProxy(sources, "http://127.0.0.1:8470", discovered);
        ZEM_FUZZ_CHECK(found == (passed && !proxy.empty()));
        ZEM_FUZZ_CHECK(discovered == (found ? proxy : "unchanged"));
    }
    return 0;
}
