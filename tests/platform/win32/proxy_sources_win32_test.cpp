// The four proxy sources on Windows, each made to win in turn through the registry values they
// read, and the automatic configuration through a script served on loopback.
#include <gtest/gtest.h>

#include <string>

#include "net/proxy_discovery.h"
#include "platform/proxy_sources.h"
#include "tests/platform/win32/registry_fixture.h"
#include "tests/support/environment.h"
#include "tests/support/test_server.h"

namespace zem::platform {
namespace {

using test::ConnectionSettings;
using test::WinHttpSettings;

constexpr std::uint32_t kFixedProxy = 2, kScript = 4, kDetect = 8;

class ProxySourcesWin32Test : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy"})
            env_.Unset(name);
        server_.Route("/proxy.pac",
                      test::Reply{.body = "function FindProxyForURL(url, host) {\n"
                                          "  return \"PROXY pac-proxy:3128\";\n}\n",
                                  .contentType = "application/x-ns-proxy-autoconfig"});
    }
    std::string Discover() {
        std::string proxy = "(none)";
        net::DiscoverProxy(net::ProxySources{}, "http://updates.example:8470/zem", proxy);
        return proxy;
    }

    test::ScopedEnvironment env_;
    test::ProxyRegistry registry_;
    test::TestServer server_;
};

TEST_F(ProxySourcesWin32Test, NoSourceGivesNoProxy) {
    EXPECT_EQ(Discover(), "(none)");
    const auto user = ReadUserProxySettings();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->proxy, "");
    EXPECT_EQ(DefaultProxyConfiguration(), "");
    EXPECT_EQ(ReadWinHttpSettingsValue(true), std::nullopt);
}

TEST_F(ProxySourcesWin32Test, TheUsersFixedProxyWinsOverEverythingElse) {
    const std::string script = server_.Url("/proxy.pac");
    ASSERT_TRUE(registry_.SetUser(ConnectionSettings(kFixedProxy | kDetect | kScript,
                                                     "http=user:80;https=user:443", script)));
    ASSERT_TRUE(registry_.SetMachine(false, WinHttpSettings(24, "default:8080")));
    ASSERT_TRUE(registry_.SetMachine(true, WinHttpSettings(40, "machine:8080")));
    const auto user = ReadUserProxySettings();
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->autoDetect);
    EXPECT_EQ(user->autoConfigUrl, script);
    EXPECT_EQ(Discover(), "http=user:80;https=user:443");
    EXPECT_EQ(server_.RequestCount(), 0u);  // no script was fetched
}

TEST_F(ProxySourcesWin32Test, TheConfigurationScriptWinsWhenNoFixedProxyIsSet) {
    ASSERT_TRUE(registry_.SetUser(ConnectionSettings(kScript, "", server_.Url("/proxy.pac"))));
    ASSERT_TRUE(registry_.SetMachine(true, WinHttpSettings(40, "machine:8080")));
    EXPECT_EQ(Discover(), "pac-proxy:3128");
    EXPECT_GE(server_.RequestCount(), 1u);
}

TEST_F(ProxySourcesWin32Test, DetectionAloneFindsNothingAndThePassGoesOn) {
    // Both set: only detection is tried, so the script is never fetched.
    ASSERT_TRUE(
        registry_.SetUser(ConnectionSettings(kDetect | kScript, "", server_.Url("/proxy.pac"))));
    ASSERT_TRUE(registry_.SetMachine(true, WinHttpSettings(40, "machine:8080")));
    EXPECT_EQ(AutomaticProxyFor("http://updates.example:8470/", AutoProxyMethod::Detect, ""), "");
    EXPECT_EQ(Discover(), "machine:8080");
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(ProxySourcesWin32Test, WinHttpsDefaultConfigurationWinsOverTheMachineValue) {
    // A 32-bit WinHTTP keeps its default configuration in the 32-bit view.
    ASSERT_TRUE(registry_.SetMachine(false, WinHttpSettings(24, "default:8080")));
    ASSERT_TRUE(registry_.SetMachine(true, WinHttpSettings(40, "machine:8080")));
    EXPECT_EQ(DefaultProxyConfiguration(), "default:8080");
    EXPECT_EQ(Discover(), "default:8080");
}

TEST_F(ProxySourcesWin32Test, TheMachineValueIsReadThroughThe64BitViewUnderWow64) {
    ASSERT_TRUE(IsWow64Process()) << "a 32-bit test under 64-bit Windows";
    const auto value64 = WinHttpSettings(40, "machine:8080");
    ASSERT_TRUE(registry_.SetMachine(true, value64));
    EXPECT_EQ(ReadWinHttpSettingsValue(true), value64);
    EXPECT_EQ(ReadWinHttpSettingsValue(false), std::nullopt);  // nothing in the 32-bit view
    EXPECT_EQ(Discover(), "machine:8080");

    // The header of a 32-bit system's value is refused under WOW64.
    ASSERT_TRUE(registry_.SetMachine(true, WinHttpSettings(24, "machine:8080")));
    EXPECT_EQ(Discover(), "(none)");
}

}  // namespace
}  // namespace zem::platform
