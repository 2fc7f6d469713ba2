// The parts of the test server that the transfer tests above do not already lean on.
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/http_session.h"

namespace zem::test {
namespace {

using namespace std::chrono_literals;

TEST(TestServerTest, RequestIsRecordedBeforeTheAnswerAndResponderSeesIt) {
    TestServer server;
    server.Route("/echo", [](const ReceivedRequest& request) {
        return Reply{.body = request.Field("serial") + "|" + request.query, .delay = 300ms};
    });
    std::string reply;
    std::atomic<bool> answered{false};
    std::thread client([&] {
        net::HttpSession session;
        session.SetUrl(server.Url("/echo?x=1&y=2"));
        session.AddParam("serial=S%2012+3");
        if (session.Perform() == net::kTransferOk) reply = std::string(session.Reply());
        answered = true;
    });
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    EXPECT_FALSE(answered);  // the answer is still held back by its delay
    EXPECT_EQ(server.LastRequest().path, "/echo");
    client.join();
    EXPECT_EQ(reply, "S 12 3|x=1&y=2");
    EXPECT_FALSE(server.WaitForRequests(2, 50ms));
}

TEST(TestServerTest, StarRouteAnswersOnlyPathsWithoutARouteOfTheirOwn) {
    TestServer server;
    server.Route("/own", Reply{.body = "own"});
    auto fetch = [&](const std::string& path) {
        net::HttpSession session;
        session.SetUrl(server.Url(path));
        EXPECT_EQ(session.Perform(), net::kTransferOk);
        return std::to_string(session.ResponseCode()) + " " + std::string(session.Reply());
    };
    EXPECT_EQ(fetch("/any/where"), "404 no route");
    server.Route("*", Reply{.body = "other"});
    EXPECT_EQ(fetch("/own"), "200 own");
    EXPECT_EQ(fetch("/any/where"), "200 other");
}

}  // namespace
}  // namespace zem::test
