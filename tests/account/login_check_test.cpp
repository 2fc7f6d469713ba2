#include "account/login_check.h"

#include <gtest/gtest.h>

#include "net/http_session.h"
#include "tests/account/account_fixture.h"
#include "zem_build_settings.h"

namespace zem::account {
namespace {

TEST(LoginReplyTest, TagsMapToTheirActions) {
    using A = LoginReplyAction;
    struct Case {
        std::string_view reply;
        A action;
    };
    const Case cases[] = {
        {"", A::InvalidReply},
        {"L", A::InvalidReply},  // one byte is too short whatever it is
        {"U", A::InvalidReply},
        {"Client Update: http://host/zem.exe", A::ClientUpdateNeeded},
        {"Client Update: http://", A::ClientUpdateNeeded},
        {"Client Update: https://host/zem.exe", A::InvalidReply},
        {"Client update: http://host", A::InvalidReply},
        {"CX", A::InvalidReply},
        {"I0", A::CredentialsRefused},
        {std::string_view("L\0\0\0", 4), A::Register},
        {"U0", A::Register},
        {"P0", A::AskRegisterAgain},
        {"X0", A::UnexpectedReply},
        {"l0", A::UnexpectedReply},
    };
    for (const Case& c : cases) EXPECT_EQ(LoginReplyActionFor(c.reply), c.action) << c.reply;
}

TEST(LoginRequestTest, BodyCarriesFormEncodedCredentialsNotifyAndVersionButNoBatch) {
    EXPECT_EQ(LoginRequestBody("S1", "pw", true),
              "serial=S1&pwd=pw&notify=1&clientversion=" ZEM_CLIENT_VERSION_TEXT);
    EXPECT_EQ(LoginRequestBody("S1", "pw", false),
              "serial=S1&pwd=pw&clientversion=" ZEM_CLIENT_VERSION_TEXT);
    // A value can never add a parameter.
    EXPECT_EQ(LoginRequestBody("a&batch=1", "p w=", false),
              "serial=a%26batch%3D1&pwd=p%20w%3D&clientversion=" ZEM_CLIENT_VERSION_TEXT);
}

class LoginCheckTest : public test::AccountTest {};

TEST_F(LoginCheckTest, RequestGoesThroughTheDiscoveredProxy) {
    test::TestServer proxy;
    proxy.Route("/script/update.php", test::Reply{.body = "I0"});
    env_.Set("http_proxy", proxy.ProxyAddress());
    net::HttpSession session(sessions_);
    EXPECT_EQ(SendLoginRequest(session, "S1", "pw", false), 0);
    EXPECT_EQ(session.Reply(), "I0");
    EXPECT_EQ(server_.RequestCount(), 0u);
    ASSERT_EQ(proxy.RequestCount(), 1u);
    EXPECT_TRUE(proxy.LastRequest().absoluteForm);
    EXPECT_EQ(proxy.LastRequest().body, "serial=S1&pwd=pw&clientversion=" ZEM_CLIENT_VERSION_TEXT);
}

}  // namespace
}  // namespace zem::account
