// Which proxy texts a session uses, seen from a test proxy and the origin behind it.
#include <gtest/gtest.h>

#include <string>

#include "net/http_session.h"
#include "tests/support/environment.h"
#include "tests/support/test_server.h"

namespace zem::net {
namespace {

class HttpProxyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        origin_.Route("/script/update.php", test::Reply{.body = "origin"});
        proxy_.Route("/script/update.php", test::Reply{.body = "proxy"});
    }

    // A proxy URL of exactly `bytes` bytes that names the test proxy (a long user name fills
    // it up).
    std::string ProxyTextOfLength(std::size_t bytes) const {
        std::string host = "@" + proxy_.ProxyAddress();
        return "http://" + std::string(bytes - 7 - host.size(), 'u') + host;
    }

    test::TestServer origin_;
    test::TestServer proxy_;
};

TEST_F(HttpProxyTest, ProxyTextsUpToTheLimitAreUsed) {
    struct Case {
        const char* name;
        std::string proxy;
        bool viaProxy;
    };
    const Case cases[] = {
        {"host:port", proxy_.ProxyAddress(), true},
        {"url", "http://" + proxy_.ProxyAddress(), true},
        {"1022 bytes", ProxyTextOfLength(1022), true},
        {"1023 bytes", ProxyTextOfLength(1023), false},
        {"empty", "", false},
        {"not utf-8", "http://\xff" + proxy_.ProxyAddress(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        origin_.ClearRequests();
        proxy_.ClearRequests();
        HttpSession session;
        session.SetProxy(c.proxy);
        session.SetUrl(origin_.Url("/script/update.php"));
        ASSERT_EQ(session.Perform(), kTransferOk);
        EXPECT_EQ(session.Reply(), c.viaProxy ? "proxy" : "origin");
        EXPECT_EQ(proxy_.RequestCount(), c.viaProxy ? 1u : 0u);
        EXPECT_EQ(origin_.RequestCount(), c.viaProxy ? 0u : 1u);
        if (c.viaProxy) {
            test::ReceivedRequest request = proxy_.LastRequest();
            EXPECT_TRUE(request.absoluteForm);
            EXPECT_EQ(request.target, origin_.Url("/script/update.php"));
        }
    }
}

TEST_F(HttpProxyTest, ProxyStaysForTheSessionsLaterRequests) {
    HttpSession session;
    session.SetProxy(proxy_.ProxyAddress());
    session.SetUrl(origin_.Url("/script/update.php"));
    ASSERT_EQ(session.Perform(), kTransferOk);
    session.SetProxy(ProxyTextOfLength(2000));  // ignored: the proxy set before holds
    session.AddParam("f=0");
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(proxy_.RequestCount(), 2u);
    EXPECT_EQ(origin_.RequestCount(), 0u);
}

TEST_F(HttpProxyTest, ProxyEnvironmentIsNotUsedBehindTheSessionsBack) {
    zem::test::SetEnvironment("http_proxy", proxy_.BaseUrl());
    HttpSession session;
    session.SetUrl(origin_.Url("/script/update.php"));
    int result = session.Perform();
    zem::test::UnsetEnvironment("http_proxy");
    ASSERT_EQ(result, kTransferOk);
    EXPECT_EQ(session.Reply(), "origin");
    EXPECT_EQ(proxy_.RequestCount(), 0u);
}

}  // namespace
}  // namespace zem::net
