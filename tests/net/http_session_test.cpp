#include "net/http_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_server.h"

namespace zem::net {
namespace {

class HttpSessionTest : public ::testing::Test {
  protected:
    test::TestServer server_;
};

TEST_F(HttpSessionTest, ReplyWithoutBodyLeavesReplyNull) {
    server_.Route("/empty", test::Reply{.status = 204});
    HttpSession session;
    session.SetUrl(server_.Url("/empty"));
    EXPECT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.ReplyData(), nullptr);
    EXPECT_EQ(session.ReplyLength(), 0);
    EXPECT_EQ(server_.LastRequest().method, "GET");
}

TEST_F(HttpSessionTest, ReplyIsHeldWholeAndZeroTerminated) {
    std::string body(300000, '\0');
    test::PatternBytes(0, body.data(), body.size());
    server_.Route("/file", test::Reply{.body = body});
    HttpSession session;
    session.SetUrl(server_.Url("/file"));
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.ReplyLength(), static_cast<std::int32_t>(body.size()));
    EXPECT_TRUE(session.Reply() == body);
    EXPECT_EQ(session.ReplyData()[session.ReplyLength()], '\0');
    session.ClearReply();
    EXPECT_EQ(session.ReplyData(), nullptr);
}

struct ParamCase {
    const char* name;
    std::function<void(HttpSession&)> build;
    std::string body;
};

TEST_F(HttpSessionTest, ParametersMakeTheBody) {
    const unsigned char bytes[] = {0x0A, 0xFF};
    const std::vector<ParamCase> cases = {
        {"two params", [](HttpSession& s) { s.AddParam("a=1"), s.AddParam("b=2"); }, "a=1&b=2"},
        {"cleared", [](HttpSession& s) { s.AddParam("a=1"), s.ClearParams(), s.AddParam("b=2"); },
         "b=2"},
        {"hex", [&](HttpSession& s) { s.AddHexParam("x", bytes, 2); }, "x=0AFF"},
        {"hex count 0", [&](HttpSession& s) { s.AddHexParam("x", bytes, 0); }, "x="},
        {"text then hex",
         [&](HttpSession& s) { s.AddParam("lang=en"), s.AddHexParam("n", bytes + 1, 1); },
         "lang=en&n=FF"},
        {"taken as it is", [](HttpSession& s) { s.AddParam("q=a b&c"); }, "q=a b&c"},
    };
    server_.Route("/p", test::Reply{.body = "ok"});
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.name);
        server_.ClearRequests();
        HttpSession session;
        session.SetUrl(server_.Url("/p"));
        c.build(session);
        ASSERT_EQ(session.Perform(), kTransferOk);
        test::ReceivedRequest request = server_.LastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST_F(HttpSessionTest, ParametersStayForTheNextRequest) {
    server_.Route("/p", test::Reply{.body = "ok"});
    HttpSession session;
    session.SetUrl(server_.Url("/p"));
    session.AddParam("f=3");
    ASSERT_EQ(session.Perform(), kTransferOk);
    ASSERT_EQ(session.Perform(), kTransferOk);
    std::vector<test::ReceivedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "f=3");
    EXPECT_EQ(requests[1].body, "f=3");
}

TEST_F(HttpSessionTest, ParametersWinOverAPendingFormWhichIsDropped) {
    server_.Route("/p", test::Reply{.body = "ok"});
    HttpSession session;
    session.SetUrl(server_.Url("/p"));
    ASSERT_EQ(session.AddFormPart("name", FormPartKind::CopyContents, "x.log"), kTransferOk);
    session.AddParam("dir=A");
    ASSERT_EQ(session.Perform(), kTransferOk);
    session.ClearParams();
    ASSERT_EQ(session.Perform(), kTransferOk);

    std::vector<test::ReceivedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "dir=A");
    EXPECT_TRUE(requests[0].parts.empty());
    // Neither the form nor the earlier body comes back.
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_TRUE(requests[1].parts.empty());
}

TEST_F(HttpSessionTest, AnyStatusIsAReplyAndRedirectsAreNotFollowed) {
    server_.Route("/missing", test::Reply{.status = 404, .body = "<h1>Not here</h1>"});
    server_.Route("/moved", test::Reply{.status = 302,
                                        .body = "see elsewhere",
                                        .headers = {{"Location", "/elsewhere"}}});
    server_.Route("/elsewhere", test::Reply{.body = "followed"});
    struct Case {
        const char* path;
        long status;
        const char* reply;
    };
    for (const Case& c :
         {Case{"/missing", 404, "<h1>Not here</h1>"}, Case{"/moved", 302, "see elsewhere"}}) {
        SCOPED_TRACE(c.path);
        HttpSession session;
        session.SetUrl(server_.Url(c.path));
        EXPECT_EQ(session.Perform(), kTransferOk);
        EXPECT_EQ(session.ResponseCode(), c.status);
        EXPECT_EQ(session.Reply(), c.reply);
    }
    EXPECT_EQ(server_.RequestCount(), 2u);
}

TEST_F(HttpSessionTest, NarrowUrlKeepsItsBytesWhileSetUrlTakesUtf8) {
    server_.Route("/caf\xE9", test::Reply{.body = "latin-1"});
    server_.Route("/caf\xC3\xA9", test::Reply{.body = "utf-8"});
    HttpSession session;
    session.SetNarrowUrl(server_.Url("/caf\xE9"));
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.Reply(), "latin-1");
    session.SetUrl(server_.Url("/caf\xC3\xA9"));
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(session.Reply(), "utf-8");

    // Text that is not UTF-8 is refused, and nothing goes out.
    session.SetUrl(server_.Url("/caf\xE9"));
    EXPECT_NE(session.Perform(), kTransferOk);
    EXPECT_EQ(server_.RequestCount(), 2u);
}

TEST_F(HttpSessionTest, CookiesGoBackOnTheSameSessionOnly) {
    server_.Route("/login",
                  test::Reply{.body = "L", .headers = {{"Set-Cookie", "sid=a1b2; Path=/"}}});
    server_.Route("/next", test::Reply{.body = "ok"});
    HttpSession first;
    HttpSession second;
    first.SetUrl(server_.Url("/login"));
    ASSERT_EQ(first.Perform(), kTransferOk);
    EXPECT_FALSE(server_.LastRequest().HasHeader("Cookie"));

    first.SetUrl(server_.Url("/next"));
    ASSERT_EQ(first.Perform(), kTransferOk);
    EXPECT_EQ(server_.LastRequest().Header("Cookie"), "sid=a1b2");

    second.SetUrl(server_.Url("/next"));
    ASSERT_EQ(second.Perform(), kTransferOk);
    EXPECT_FALSE(server_.LastRequest().HasHeader("Cookie"));
}

TEST_F(HttpSessionTest, EveryRequestCarriesTheUserAgent) {
    server_.Route("/p", test::Reply{.body = "ok"});
    HttpSession session;
    session.SetUrl(server_.Url("/p"));
    ASSERT_EQ(session.Perform(), kTransferOk);
    session.AddParam("a=1");
    ASSERT_EQ(session.Perform(), kTransferOk);
    for (const test::ReceivedRequest& request : server_.Requests()) {
        EXPECT_EQ(request.Header("User-Agent"), "zem-updater/1.0");
    }
}

TEST_F(HttpSessionTest, ProgressSeesTheDownloadAndCanAbortIt) {
    const std::uint64_t size = 2 << 20;
    server_.Route("/big", test::Reply::Stream(size, test::PatternBytes));
    HttpSession session;
    session.SetUrl(server_.Url("/big"));
    std::int64_t lastNow = 0;
    std::int64_t lastTotal = 0;
    session.SetProgressCallback(
        [&](std::int64_t total, std::int64_t now, std::int64_t, std::int64_t) {
            lastNow = now;
            lastTotal = total;
            return 0;
        });
    ASSERT_EQ(session.Perform(), kTransferOk);
    EXPECT_EQ(lastNow, static_cast<std::int64_t>(size));
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(size));

    // Large enough that loopback cannot deliver it all before the first callback sees data.
    const std::uint64_t hugeSize = 256u << 20;
    server_.Route("/huge", test::Reply::Stream(hugeSize, test::PatternBytes));
    session.SetUrl(server_.Url("/huge"));
    session.SetProgressCallback(
        [](std::int64_t, std::int64_t now, std::int64_t, std::int64_t) { return now > 0 ? 1 : 0; });
    EXPECT_EQ(session.Perform(), kTransferAborted);
    EXPECT_LT(session.ReplyLength(), static_cast<std::int32_t>(hugeSize));
}

TEST_F(HttpSessionTest, RefusedConnectionHasItsOwnCodeAndText) {
    HttpSession session;
    session.SetUrl("http://127.0.0.1:1/");  // nothing listens on port 1
    int result = session.Perform();
    EXPECT_EQ(result, kTransferNoConnection);
    EXPECT_EQ(TransferErrorText(result), "the server could not be reached");
    EXPECT_EQ(session.ResponseCode(), 0);
}

}  // namespace
}  // namespace zem::net
