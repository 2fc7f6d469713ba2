#include "net/proxy_discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zem::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A "WinHttpSettings" value: header, second number, flags, L, the text bytes, then `tail`.
Bytes Settings(std::uint32_t header, std::uint32_t second, std::uint32_t flags,
               std::uint32_t length, const std::string& text, const std::string& tail = "") {
    Bytes bytes;
    Put32(bytes, header);
    Put32(bytes, second);
    Put32(bytes, flags);
    Put32(bytes, length);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(WinHttpSettingsTest, EveryCheckOfTheValue) {
    const std::string longText(1023, 'p');
    struct Case {
        const char* name;
        Bytes value;
        bool wow64;
        bool accepted;
        std::string proxy;
    };
    const Case cases[] = {
        {"native",
         Settings(24, 0, 3, 12, "proxy:8080;x",
                  "\x01\x02\x03\x04"
                  "bypass"),
         false, true, "proxy:8080;x"},
        {"wow64", Settings(40, 0, 2, 6, "p:3128", "...."), true, true, "p:3128"},
        {"24 under wow64", Settings(24, 0, 2, 6, "p:3128", "...."), true, false, ""},
        {"40 without wow64", Settings(40, 0, 2, 6, "p:3128", "...."), false, false, ""},
        {"second number set", Settings(24, 1, 2, 6, "p:3128", "...."), false, false, ""},
        {"direct access", Settings(24, 0, 1, 6, "p:3128", "...."), false, false, ""},
        {"empty text", Settings(24, 0, 2, 0, "", "tail"), false, true, ""},
        {"text beyond the value", Settings(24, 0, 2, 7, "p:3128"), false, false, ""},
        {"text to the last byte", Settings(24, 0, 2, 6, "p:3128"), false, true, "p:3128"},
        {"longest text", Settings(24, 0, 2, 1023, longText), false, true, longText},
        {"text of 1024", Settings(24, 0, 2, 1024, longText + "p"), false, false, ""},
        {"19 bytes", Settings(24, 0, 2, 0, "", "abc"), false, false, ""},
        {"bytes widened", Settings(24, 0, 2, 7, "h\xE9:3128"), false, true, "h\xC3\xA9:3128"},
        {"text read up to a zero", Settings(24, 0, 2, 8, std::string("a:1\0junk", 8)), false, true,
         "a:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string proxy = "untouched";
        EXPECT_EQ(ParseWinHttpSettings(c.value, c.wow64, proxy), c.accepted);
        EXPECT_EQ(proxy, c.accepted ? c.proxy : "untouched");
    }
}

// Sources of the test's own that note what was asked.
struct FakeSources {
    std::optional<platform::UserProxySettings> user{};
    std::string automatic{};
    std::string fallback{};
    bool wow64 = false;
    std::optional<Bytes> registry{};

    std::vector<std::string> asked{};

    ProxySources Make() {
        ProxySources sources;
        sources.userSettings = [this] { return user; };
        sources.automaticProxy = [this](const std::string& url, platform::AutoProxyMethod method,
                                        const std::string& script) {
            asked.push_back((method == platform::AutoProxyMethod::Detect ? "detect " : "script ") +
                            url + (script.empty() ? "" : " " + script));
            return automatic;
        };
        sources.defaultProxy = [this] {
            asked.push_back("default");
            return fallback;
        };
        sources.isWow64 = [this] { return wow64; };
        sources.winHttpSettings = [this](bool view) {
            asked.push_back(view ? "registry 64" : "registry");
            return registry;
        };
        return sources;
    }
};

constexpr char kBase[] = "http://updates.example:8470/zem";

TEST(DiscoverProxyTest, FixedProxyBeatsDetection) {
    FakeSources fake{.user = platform::UserProxySettings{"fixed:80", true, "http://pac/"},
                     .automatic = "detected:80"};
    std::string proxy;
    EXPECT_TRUE(DiscoverProxy(fake.Make(), kBase, proxy));
    EXPECT_EQ(proxy, "fixed:80");
    EXPECT_TRUE(fake.asked.empty());
}

TEST(DiscoverProxyTest, DetectionBeatsTheScriptAndAsksForTheServiceRoot) {
    FakeSources fake{.user = platform::UserProxySettings{"", true, "http://pac/proxy.pac"},
                     .automatic = "detected:80"};
    std::string proxy;
    EXPECT_TRUE(DiscoverProxy(fake.Make(), kBase, proxy));
    EXPECT_EQ(proxy, "detected:80");
    EXPECT_EQ(fake.asked, std::vector<std::string>{"detect http://updates.example:8470/"});
}

TEST(DiscoverProxyTest, ScriptIsRunWhenDetectionIsOff) {
    FakeSources fake{.user = platform::UserProxySettings{"", false, "http://pac/proxy.pac"},
                     .automatic = "scripted:80"};
    std::string proxy;
    EXPECT_TRUE(DiscoverProxy(fake.Make(), kBase, proxy));
    EXPECT_EQ(proxy, "scripted:80");
    EXPECT_EQ(fake.asked,
              std::vector<std::string>{"script http://updates.example:8470/ http://pac/proxy.pac"});
}

TEST(DiscoverProxyTest, EachSourcePassesTheTurnWhenItHasNothing) {
    FakeSources fake{.user = platform::UserProxySettings{"", true, ""}, .fallback = "default:80"};
    std::string proxy;
    EXPECT_TRUE(DiscoverProxy(fake.Make(), kBase, proxy));
    EXPECT_EQ(proxy, "default:80");

    FakeSources unreadable{
        .user = std::nullopt, .wow64 = true, .registry = Settings(40, 0, 2, 8, "reg:3128")};
    EXPECT_TRUE(DiscoverProxy(unreadable.Make(), kBase, proxy));
    EXPECT_EQ(proxy, "reg:3128");
    EXPECT_EQ(unreadable.asked, (std::vector<std::string>{"default", "registry 64"}));
}

TEST(DiscoverProxyTest, NothingFoundLeavesTheTextUntouched) {
    FakeSources none{.user = platform::UserProxySettings{}};
    FakeSources emptyRegistryText{.registry = Settings(24, 0, 2, 0, "")};
    for (FakeSources* fake : {&none, &emptyRegistryText}) {
        std::string proxy = "before";
        EXPECT_FALSE(DiscoverProxy(fake->Make(), kBase, proxy));
        EXPECT_EQ(proxy, "before");
    }
}

TEST(DiscoverProxyTest, ListNotationIsHandedOnUnchanged) {
    const std::string list = "http=proxy1:80;https=proxy2:443 ; ftp=proxy3:21";
    FakeSources fake{.user = platform::UserProxySettings{list, false, ""}};
    std::string proxy;
    EXPECT_TRUE(DiscoverProxy(fake.Make(), kBase, proxy));
    EXPECT_EQ(proxy, list);
}

TEST(ProxyQueryUrlTest, SchemeAndHostWithAFinalSlash) {
    EXPECT_EQ(ProxyQueryUrl("http://updates.example:8470"), "http://updates.example:8470/");
    EXPECT_EQ(ProxyQueryUrl("http://updates.example/zem/script"), "http://updates.example/");
    EXPECT_EQ(ProxyQueryUrl("https://h/"), "https://h/");
}

}  // namespace
}  // namespace zem::net
