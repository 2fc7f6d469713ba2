// The gate on its own, in this process: requests of the lane paths have workers of their own,
// and one that waited too long for them is answered 503 without being handled.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "service/http/connection_gate.h"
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

}  // namespace
}  // namespace zem::service
