// The gate on its own, in this process: requests of the lane paths have workers of their own,
// and one that waited too long for them is answered 503 without being handled; what an answer
// leaves unsent is sent by the event loop only within its bound.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "service/http/connection_gate.h"
#include "service/http/framed_stream.h"
#include "service/http/listen_socket.h"
#include "tests/service/raw_connection.h"

namespace zem::service {
namespace {

using std::chrono::milliseconds;

TEST(ConnectionGateTest, LaneRequestsThatWaitedTooLongAreAnsweredBusy) {
    GateSettings settings;
    settings.workers = 2;
    settings.lanePaths = {"/slow"};
    settings.laneWorkers = 1;
    settings.laneWait = milliseconds(150);
    std::atomic<int> handled{0};
    auto answer = [&](int socket, FramedRequest&, const Endpoint&, const Endpoint&) {
        ++handled;
        std::this_thread::sleep_for(milliseconds(300));
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        return ::send(socket, reply, sizeof reply - 1, MSG_NOSIGNAL) > 0;
    };
    ConnectionGate gate(settings, answer, [](std::string_view) {});
    int port = 0;
    UniqueFd listener = OpenListenSocket("127.0.0.1", 0, port);
    ASSERT_TRUE(listener.Valid());
    std::thread serving([&] { gate.Run(std::move(listener)); });

    std::vector<std::unique_ptr<zem::test::RawConnection>> tools;
    for (int i = 0; i < 3; ++i) {
        tools.push_back(std::make_unique<zem::test::RawConnection>(port));
        tools.back()->Send(zem::test::FormRequest("/slow", "a=1"));
        std::this_thread::sleep_for(milliseconds(20));
    }
    std::vector<std::string> answers;
    for (auto& tool : tools) answers.push_back(tool->ReadAnswer(milliseconds(3000)));
    EXPECT_EQ(0u, answers[0].rfind("HTTP/1.1 200 ", 0)) << answers[0];
    EXPECT_EQ(0u, answers[2].rfind("HTTP/1.1 503 ", 0)) << answers[2];
    // The busy answer ends no connection: the tool tries again on it.
    tools[2]->Send(zem::test::FormRequest("/slow", "a=1"));
    EXPECT_EQ(0u, tools[2]->ReadAnswer(milliseconds(3000)).rfind("HTTP/1.1 200 ", 0));
    gate.Stop();
    serving.join();
    EXPECT_LE(handled.load(), 3);
}

// One worker; a client that reads nothing asks for an 8 MiB answer, then another client asks
// for the same. Within the bound the worker hands the rest over and answers the second at
// once; over it, the worker waits for the first until its write stalls.
TEST(ConnectionGateTest, AnswersAreHandedToTheEventLoopOnlyWithinTheirBound) {
    using Clock = std::chrono::steady_clock;
    const std::string body(8 << 20, 'b');
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const struct {
        std::size_t bound;
        bool secondAtOnce;
        bool firstWhole;
    } cases[] = {{16 << 20, true, true}, {64 << 10, false, false}};
    for (const auto& c : cases) {
        GateSettings settings;
        settings.workers = 1;
        settings.unsentPerAnswer = c.bound;
        settings.writeStall = milliseconds(1500);
        auto handler = [&](int socket, FramedRequest& request, const Endpoint& remote,
                           const Endpoint& local) {
            FramedStream stream(socket, request, remote, local, settings.writeStall);
            return stream.write(answer.data(), answer.size()) ==
                   static_cast<ssize_t>(answer.size());
        };
        ConnectionGate gate(settings, handler, [](std::string_view) {});
        int port = 0;
        UniqueFd listener = OpenListenSocket("127.0.0.1", 0, port);
        ASSERT_TRUE(listener.Valid());
        std::thread serving([&] { gate.Run(std::move(listener)); });

        zem::test::RawConnection slow(port, "127.0.0.1", 4096);
        slow.Send(zem::test::FormRequest("/a", "a=1"));
        std::this_thread::sleep_for(milliseconds(100));
        zem::test::RawConnection fast(port);
        Clock::time_point asked = Clock::now();
        fast.Send(zem::test::FormRequest("/a", "a=1"));
        std::string second = fast.ReadAnswer(milliseconds(5000));
        EXPECT_EQ(answer, second) << c.bound;
        EXPECT_EQ(c.secondAtOnce, Clock::now() - asked < milliseconds(1000)) << c.bound;
        std::string first = slow.ReadAnswer(milliseconds(5000));
        EXPECT_EQ(c.firstWhole, first == answer) << c.bound;
        gate.Stop();
        serving.join();
    }
}

}  // namespace
}  // namespace zem::service
