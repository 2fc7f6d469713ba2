// A session's requests over https when the service offers HTTP/2: the pool puts them all on
// the session's one connection, as many at once as it has siblings, directly or through a
// proxy's tunnel; cookies, the certificate check, the reply bound, the stall rule and the
// resume hold per request; a service that offers only HTTP/1.1 gets a connection per request
// as before. Real libcurl against a real HTTP/2 front (nghttpx) on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "net/http_session.h"
#include "net/transfer_pool.h"
#include "tests/support/http2_front.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"
#include "tests/support/tunnel_proxy.h"

namespace zem::net {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kSiblings = 40;

// Holds every answer of "/held" until `count` of them are open at once (or 30 s passed: under
// Wine on a loaded machine forty TLS handshakes can take longer than a few seconds).
class Gate {
  public:
    explicit Gate(int count) : count_(count) {}
    test::Reply Answer(const test::ReceivedRequest& request) {
        std::unique_lock lock(mutex_);
        ++open_;
        mostOpen_ = std::max(mostOpen_, open_);
        changed_.notify_all();
        changed_.wait_for(lock, 30s, [&] { return mostOpen_ >= count_; });
        --open_;
        return {.body = "held " + request.query + " " + request.Header("Cookie")};
    }
    int MostOpen() {
        std::lock_guard lock(mutex_);
        return mostOpen_;
    }

  private:
    const int count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int open_ = 0;
    int mostOpen_ = 0;
};

std::string Pattern(std::size_t from, std::size_t count) {
    std::string bytes(count, '\0');
    test::PatternBytes(from, bytes.data(), count);
    return bytes;
}

class Http2PoolTest : public ::testing::Test {
  protected:
    Http2PoolTest() {
        trusting_.extraTrustedRootsPem = authority_.RootPem();
        server_.Route("/login",
                      test::Reply{.body = "in", .headers = {{"Set-Cookie", "sid=42; Path=/"}}});
        server_.Route("/held", [this](const test::ReceivedRequest& r) { return gate_.Answer(r); });
        server_.Route("/big", test::Reply::Stream(64 * 1024, test::PatternBytes));
        server_.Route("/stall",
                      test::Reply{.body = Pattern(0, 4096), .stallAfter = 10, .stallFor = 10s});
        server_.Route("/ranged", [](const test::ReceivedRequest& r) {
            if (r.Header("Range") != "bytes=1000-") return test::Reply{.body = Pattern(0, 3000)};
            return test::Reply{.status = 206,
                               .body = Pattern(1000, 2000),
                               .headers = {{"Content-Range", "bytes 1000-2999/3000"}}};
        });
    }

    void LogIn(HttpSession& session, const std::string& base) {
        session.SetUrl(base + "/login");
        ASSERT_EQ(session.Perform(), kTransferOk);
    }

    // Every sibling asks for "/held" at once; true when each got its own answer with the
    // session's cookie.
    void RunHeld(TransferPool& pool, const std::string& base) {
        for (unsigned slot = 0; slot < pool.Siblings(); ++slot) {
            pool.Sibling(slot).SetUrl(base + "/held?n=" + std::to_string(slot));
            pool.Start(slot);
        }
        for (unsigned slot = 0; slot < pool.Siblings(); ++slot) {
            EXPECT_EQ(pool.Wait(slot), kTransferOk) << slot;
            EXPECT_EQ(pool.Sibling(slot).Reply(), "held n=" + std::to_string(slot) + " sid=42");
        }
    }

    std::set<int> ClientConnections(const test::Http2Front& front, const std::string& protocol) {
        std::set<int> ports;
        for (const test::FrontRequest& request : front.Log()) {
            EXPECT_EQ(request.protocol, protocol) << request.path;
            ports.insert(request.clientPort);
        }
        return ports;
    }

    test::TestAuthority authority_{"zem h2 root"};
    SessionSettings trusting_;  // the sessions' settings: the test's root trusted
    Gate gate_{kSiblings};
    test::TestServer server_;
    test::Http2Front front_{server_.Port(), authority_.Issue({.names = {"IP:127.0.0.1"}})};
};

TEST_F(Http2PoolTest, EveryRequestGoesAtOnceOnTheSessionsOneConnection) {
    HttpSession session(trusting_);
    LogIn(session, front_.BaseUrl());
    EXPECT_TRUE(session.SpokeHttp2());
    TransferPool pool(session, kSiblings);
    ASSERT_EQ(pool.Siblings(), kSiblings);
    EXPECT_TRUE(pool.Multiplexed());
    RunHeld(pool, front_.BaseUrl());
    EXPECT_EQ(gate_.MostOpen(), static_cast<int>(kSiblings));
    EXPECT_EQ(ClientConnections(front_, "h2").size(), 1u);
}

TEST_F(Http2PoolTest, ThroughAProxyTheStreamsShareOneTunnel) {
    test::TunnelProxy proxy;
    HttpSession session(trusting_);
    session.SetProxy(proxy.Address());
    LogIn(session, front_.BaseUrl());
    EXPECT_TRUE(session.SpokeHttp2());
    TransferPool pool(session, kSiblings);
    RunHeld(pool, front_.BaseUrl());
    EXPECT_EQ(gate_.MostOpen(), static_cast<int>(kSiblings));
    EXPECT_EQ(proxy.Tunnels(),
              std::vector<std::string>{"127.0.0.1:" + std::to_string(front_.Port())});
    EXPECT_EQ(ClientConnections(front_, "h2").size(), 1u);
}

TEST_F(Http2PoolTest, AServiceWithoutHttp2GetsAConnectionPerRequest) {
    test::Http2Front http1Only(server_.Port(), authority_.Issue({.names = {"IP:127.0.0.1"}}),
                               false);
    HttpSession session(trusting_);
    LogIn(session, http1Only.BaseUrl());
    EXPECT_FALSE(session.SpokeHttp2());
    TransferPool pool(session, kSiblings);
    EXPECT_FALSE(pool.Multiplexed());
    RunHeld(pool, http1Only.BaseUrl());
    EXPECT_EQ(gate_.MostOpen(), static_cast<int>(kSiblings));
    EXPECT_EQ(ClientConnections(http1Only, "http/1.1").size(), kSiblings);
}

// A stream that crosses its bound or stalls fails alone: the others on the connection go on.
TEST_F(Http2PoolTest, TheReplyBoundStallRuleAndResumeHoldPerStream) {
    test::CardSandbox sandbox;
    const std::string kept = (sandbox.Root() / "kept.bin").string();
    std::ofstream(kept, std::ios::binary) << Pattern(0, 1000);
    HttpSession session(trusting_);
    LogIn(session, front_.BaseUrl());
    TransferPool pool(session, 4);
    ASSERT_TRUE(pool.Multiplexed());
    const std::string base = front_.BaseUrl();
    pool.Sibling(0).SetUrl(base + "/big");
    pool.Sibling(0).SetReplyLimit(1000);
    pool.Sibling(1).SetUrl(base + "/stall");
    pool.Sibling(1).SetStallLimit(100, 1);
    pool.Sibling(2).SetUrl(base + "/ranged");
    pool.Sibling(2).SetReplyFile(kept);
    pool.Sibling(2).ResumeReplyFile(1000, 3000);
    pool.Sibling(3).SetUrl(base + "/big");
    for (unsigned slot = 0; slot < 4; ++slot) pool.Start(slot);
    EXPECT_EQ(pool.Wait(0), kTransferReplyTooLong);
    EXPECT_EQ(pool.Wait(1), kTransferStalled);
    EXPECT_EQ(pool.Wait(2), kTransferOk);
    EXPECT_TRUE(pool.Sibling(2).ReplyResumed());
    EXPECT_EQ(test::ReadWholeFile(kept), Pattern(0, 3000));
    EXPECT_EQ(pool.Wait(3), kTransferOk);
    EXPECT_EQ(pool.Sibling(3).Reply(), Pattern(0, 64 * 1024));
    EXPECT_EQ(ClientConnections(front_, "h2").size(), 1u);
}

TEST_F(Http2PoolTest, ACertificateThatDoesNotVerifyIsRefusedOverHttp2) {
    test::TestAuthority stranger("nobody's root");
    test::Http2Front unknown(server_.Port(), stranger.Issue({.names = {"IP:127.0.0.1"}}));
    HttpSession session(trusting_);
    session.SetUrl(unknown.BaseUrl() + "/login");
    EXPECT_EQ(session.Perform(), kTransferCertificateRefused);
    EXPECT_EQ(server_.RequestCount(), 0u);
}

}  // namespace
}  // namespace zem::net
