// Requests of a session and its siblings side by side: they overlap, share the login's
// cookies both ways, go through the session's proxy, keep its reply bound, and each sibling's
// reply is its own. Real libcurl against a loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "net/http_session.h"
#include "net/transfer_pool.h"
#include "tests/support/test_server.h"

namespace zem::net {
namespace {

using namespace std::chrono_literals;

// Holds every answer of "/held" until `count` of them are open at once.
class Gate {
  public:
    explicit Gate(int count) : count_(count) {}
    test::Reply Answer(const test::ReceivedRequest& request) {
        std::unique_lock lock(mutex_);
        ++open_;
        changed_.notify_all();
        const bool met = changed_.wait_for(lock, 5s, [&] { return open_ >= count_ || met_; });
        met_ = met_ || met;
        return {.body = (met ? "together " : "alone ") + request.Field("n"),
                .headers = {{"Set-Cookie", "seen" + request.Field("n") + "=1; Path=/"}}};
    }

  private:
    const int count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int open_ = 0;
    bool met_ = false;
};

class TransferPoolTest : public ::testing::Test {
  protected:
    TransferPoolTest() {
        server_.Route("/login",
                      test::Reply{.body = "in", .headers = {{"Set-Cookie", "sid=42; Path=/"}}});
        server_.Route("/held", [this](const test::ReceivedRequest& r) { return gate_.Answer(r); });
        server_.Route("/big", test::Reply::Stream(64 * 1024, test::PatternBytes));
        server_.Route("/plain", test::Reply{.body = "plain"});
        server_.Route("/silent", test::Reply{.body = "late", .delay = 30s});
    }

    void LogIn(HttpSession& session, const std::string& url) {
        session.SetUrl(url);
        ASSERT_EQ(session.Perform(), kTransferOk);
    }

    Gate gate_{4};
    test::TestServer server_;
};

TEST_F(TransferPoolTest, SiblingsRunBesideTheSessionWithItsCookiesAndProxy) {
    HttpSession session;
    session.SetProxy(server_.ProxyAddress());
    LogIn(session, "http://zem.invalid/login");
    TransferPool pool(session, 3);
    ASSERT_EQ(pool.Siblings(), 3u);
    for (unsigned slot = 0; slot < 3; ++slot) {
        HttpSession& sibling = pool.Sibling(slot);
        sibling.SetUrl("http://zem.invalid/held");
        sibling.AddParam("n=" + std::to_string(slot));
        pool.Start(slot);
        EXPECT_TRUE(pool.InFlight(slot));
    }
    // The session's own request is the fourth one open; the siblings move while it runs.
    session.SetUrl("http://zem.invalid/held");
    session.AddParam("n=own");
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.Reply(), "together own");
    for (unsigned slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(pool.Wait(slot), kTransferOk);
        EXPECT_FALSE(pool.InFlight(slot));
        EXPECT_EQ(pool.Sibling(slot).Reply(), "together " + std::to_string(slot));
    }
    for (const test::ReceivedRequest& request : server_.Requests()) {
        EXPECT_TRUE(request.absoluteForm) << request.target;  // through the proxy
        if (request.path == "/held") {
            EXPECT_NE(request.Header("Cookie").find("sid=42"), std::string::npos);
        }
    }
    // What a sibling's answer set, the session sends too.
    session.ClearParams();
    session.SetUrl("http://zem.invalid/plain");
    ASSERT_EQ(session.Perform(), kTransferOk);
    const std::string cookies = server_.LastRequest().Header("Cookie");
    for (const char* name : {"seen0=1", "seen1=1", "seen2=1", "sid=42"}) {
        EXPECT_NE(cookies.find(name), std::string::npos) << cookies;
    }
}

TEST_F(TransferPoolTest, ASiblingKeepsTheReplyBoundAndAnAbandonedOneEndsUnanswered) {
    HttpSession session;
    LogIn(session, server_.Url("/login"));
    TransferPool pool(session, 2);
    ASSERT_EQ(pool.Siblings(), 2u);
    pool.Sibling(0).SetUrl(server_.Url("/big"));
    pool.Sibling(0).SetReplyLimit(1000);
    pool.Start(0);
    pool.Sibling(1).SetUrl(server_.Url("/silent"));
    pool.Start(1);
    EXPECT_EQ(pool.Wait(0), kTransferReplyTooLong);
    EXPECT_TRUE(pool.InFlight(1));
    pool.Abandon(1);
    EXPECT_FALSE(pool.InFlight(1));
    EXPECT_EQ(pool.Wait(1), kTransferAborted);
    // The session goes on as before once the pool is gone.
    session.SetUrl(server_.Url("/plain"));
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.Reply(), "plain");
}

}  // namespace
}  // namespace zem::net
