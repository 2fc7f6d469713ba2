// The bounds every request obeys: URL and body sizes, the reply bound, the reply file, stalls
// and cut connections. Each crossing must show as a failed transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "digest/file_digest.h"
#include "net/http_session.h"
#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"

namespace zem::net {
namespace {

using namespace std::chrono_literals;

class HttpLimitsTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    // A URL of exactly `bytes` bytes on the server.
    std::string UrlOfLength(std::size_t bytes) const {
        std::string url = server_.Url("/");
        return url + std::string(bytes - url.size(), 'u');
    }

    test::CardSandbox card_;
    test::TestServer server_;
};

TEST_F(HttpLimitsTest, UrlAndBodyOverTheirLimitsFailWithoutSending) {
    struct Case {
        const char* name;
        std::size_t urlBytes;
        std::size_t bodyBytes;
        bool sent;
    };
    for (const Case& c :
         {Case{"longest url", 499, 0, true}, Case{"url too long", 500, 0, false},
          Case{"longest body", 60, 8191, true}, Case{"body too long", 60, 8192, false}}) {
        SCOPED_TRACE(c.name);
        server_.ClearRequests();
        HttpSession session;
        session.SetUrl(UrlOfLength(c.urlBytes));
        if (c.bodyBytes > 0) session.AddParam("v=" + std::string(c.bodyBytes - 2, 'b'));
        int result = session.Perform();
        EXPECT_EQ(result == kTransferOk, c.sent);
        EXPECT_EQ(server_.RequestCount(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(server_.LastRequest().target.size(), c.urlBytes - server_.BaseUrl().size());
            EXPECT_EQ(server_.LastRequest().body.size(), c.bodyBytes);
        }
    }
}

TEST_F(HttpLimitsTest, ReplyOverTheBoundFails) {
    std::string body(1001, 'r');
    server_.Route("/declared", test::Reply{.body = body});
    server_.Route("/chunked", test::Reply{.body = body, .chunked = true});
    server_.Route("/exact", test::Reply{.body = body.substr(0, 1000), .chunked = true});
    for (const char* path : {"/declared", "/chunked"}) {
        SCOPED_TRACE(path);
        HttpSession session;
        session.SetReplyLimit(1000);
        session.SetUrl(server_.Url(path));
        EXPECT_NE(session.Perform(), kTransferOk);
    }
    HttpSession session;
    session.SetReplyLimit(1000);
    session.SetUrl(server_.Url("/exact"));
    EXPECT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.ReplyLength(), 1000);
}

TEST_F(HttpLimitsTest, ReplyOverTheBoundStopsAtOnce) {
    // A reply of unknown length far beyond the bound: the transfer ends near the bound,
    // long before the server could have sent it all.
    const std::uint64_t huge = 4ull << 30;
    std::atomic<std::uint64_t> generated{0};
    test::Reply reply =
        test::Reply::Stream(huge, [&](std::uint64_t offset, char* out, std::size_t n) {
            generated += n;
            test::PatternBytes(offset, out, n);
        });
    reply.chunked = true;
    server_.Route("/huge", reply);
    HttpSession session;
    session.SetReplyLimit(1 << 20);
    session.SetUrl(server_.Url("/huge"));
    EXPECT_EQ(session.Perform(), kTransferReplyTooLong);
    EXPECT_LE(session.ReplyLength(), 1 << 20);
    EXPECT_LT(generated.load(), 256ull << 20);
}

TEST_F(HttpLimitsTest, ReplyFileTakesTheBodyAfterTheHead) {
    std::string data(700000, '\0');
    test::PatternBytes(0, data.data(), data.size());
    server_.Route("/get", test::Reply{.body = "BF" + data});
    ASSERT_TRUE(platform::CreateDirectoryAt("Support"));
    HttpSession session;
    session.SetUrl(server_.Url("/get"));
    session.SetReplyFile("Support\\zem.part", 2, /*digest=*/true);
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.Reply(), "BF");
    EXPECT_EQ(session.StreamedLength(), static_cast<std::int64_t>(data.size()));
    EXPECT_TRUE(card_.Read("Support/zem.part") == data);
    // The digest taken while writing is that of the file as it lies on the card.
    digest::Digest written{};
    ASSERT_TRUE(digest::HashFile("Support\\zem.part", written));
    ASSERT_TRUE(session.StreamedDigest().has_value());
    EXPECT_EQ(*session.StreamedDigest(), written);

    // The file was for that request only.
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.ReplyLength(), static_cast<std::int32_t>(data.size() + 2));
    EXPECT_EQ(session.StreamedLength(), 0);
    EXPECT_FALSE(session.StreamedDigest().has_value());
}

TEST_F(HttpLimitsTest, ReplyFileFaultsFailTheTransfer) {
    server_.Route("/get", test::Reply{.body = std::string(200000, 'f')});
    for (platform::FileOp op :
         {platform::FileOp::Open, platform::FileOp::Write, platform::FileOp::Close}) {
        SCOPED_TRACE(static_cast<int>(op));
        server_.ClearRequests();
        platform::SetFileFaultHook([op](platform::FileOp o, const std::string& path) {
            return o == op && path.ends_with("out.part");
        });
        HttpSession session;
        session.SetUrl(server_.Url("/get"));
        session.SetReplyFile("out.part");
        EXPECT_EQ(session.Perform(), kTransferWriteError);
        // A file that cannot be opened is known before anything is sent.
        EXPECT_EQ(server_.RequestCount(), op == platform::FileOp::Open ? 0u : 1u);
    }
}

TEST_F(HttpLimitsTest, SilentOrDribblingServerFailsAfterTheStallPeriod) {
    server_.Route("/stall",
                  test::Reply{.body = std::string(1000, 's'), .stallAfter = 10, .stallFor = 30s});
    server_.Route("/dribble", test::Reply{.body = std::string(1000, 'd'), .dribble = 50ms});
    server_.Route("/slow-start", test::Reply{.body = "late", .delay = 300ms});
    for (const char* path : {"/stall", "/dribble"}) {
        SCOPED_TRACE(path);
        HttpSession session;
        session.SetStallLimit(100, 1);
        session.SetUrl(server_.Url(path));
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(session.Perform(), kTransferStalled);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
    // A short pause below the stall period is no stall.
    HttpSession session;
    session.SetStallLimit(100, 1);
    session.SetUrl(server_.Url("/slow-start"));
    EXPECT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.Reply(), "late");
}

TEST_F(HttpLimitsTest, CutConnectionFails) {
    server_.Route("/cut", test::Reply{.body = std::string(5000, 'c'), .cutAfter = 1200});
    server_.Route("/cut-at-once", test::Reply{.body = std::string(5000, 'c'), .cutAfter = 0});
    for (const char* path : {"/cut", "/cut-at-once"}) {
        SCOPED_TRACE(path);
        HttpSession session;
        session.SetUrl(server_.Url(path));
        EXPECT_NE(session.Perform(), kTransferOk);
    }
}

}  // namespace
}  // namespace zem::net
