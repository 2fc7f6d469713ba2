// The POSIX proxy sources: the proxy environment, then libproxy.
#include <gtest/gtest.h>

#include <string>

#include "net/proxy_discovery.h"
#include "platform/proxy_sources.h"
#include "tests/support/environment.h"

namespace zem::net {
namespace {

class PosixProxySourcesTest : public ::testing::Test {
  protected:
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY",  "all_proxy",
                                             "ALL_PROXY",  "https_proxy", "no_proxy"};
    void SetUp() override {
        for (const char* name : kNames) env_.Unset(name);
    }
    test::ScopedEnvironment env_;
};

TEST_F(PosixProxySourcesTest, EnvironmentInTheUsualPrecedence) {
    EXPECT_EQ(platform::ReadUserProxySettings()->proxy, "");
    env_.Set("ALL_PROXY", "all-upper:1");
    EXPECT_EQ(platform::ReadUserProxySettings()->proxy, "all-upper:1");
    env_.Set("all_proxy", "all:1");
    EXPECT_EQ(platform::ReadUserProxySettings()->proxy, "all:1");
    env_.Set("HTTP_PROXY", "http-upper:1");
    EXPECT_EQ(platform::ReadUserProxySettings()->proxy, "http-upper:1");
    env_.Set("http_proxy", "http://user@http:1");
    EXPECT_EQ(platform::ReadUserProxySettings()->proxy, "http://user@http:1");

    std::string proxy;
    ASSERT_TRUE(DiscoverProxy("http://127.0.0.1:8470", proxy));
    EXPECT_EQ(proxy, "http://user@http:1");
}

TEST_F(PosixProxySourcesTest, AutomaticConfigurationAnswersThroughLibproxy) {
    // With nothing configured libproxy says "direct://", which is no proxy.
    EXPECT_EQ(platform::AutomaticProxyFor("http://127.0.0.1:8470/",
                                          platform::AutoProxyMethod::Detect, ""),
              "");
    env_.Set("http_proxy", "http://127.0.0.1:3128");
    EXPECT_EQ(platform::AutomaticProxyFor("http://127.0.0.1:8470/",
                                          platform::AutoProxyMethod::Detect, ""),
              "http://127.0.0.1:3128");
}

}  // namespace
}  // namespace zem::net
