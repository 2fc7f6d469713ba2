// Connections that send slowly or nothing hold no worker and end by their deadlines; one
// address opens a bounded number; one connection serves as many requests as the client sends.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "tests/service/raw_connection.h"
#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class ConnectionTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("Data\\a.bin", "0123456789");
        AddAccount("SN1", "good1", true);
    }

    // A tool's login and first file on a fresh connection, in the given time.
    void ExpectToolServed(milliseconds limit) {
        auto tool = NewClient();
        Clock::time_point start = Clock::now();
        HttpReply login = Login(*tool, "SN1", "good1");
        HttpReply file = tool->Post("/script/get.php", "f=0");
        EXPECT_EQ(200, login.status);
        EXPECT_EQ('L', login.body.empty() ? 0 : login.body[0]);
        EXPECT_EQ("BF0123456789", file.body);
        EXPECT_LT(Clock::now() - start, limit);
    }

    // More than the kernel's largest send buffer (4 MiB here), listed as file 1.
    std::string AddLargeCardFile() {
        std::string large(8 << 20, '\0');
        for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 253);
        AddCardFile("Data\\large.bin", large);
        return large;
    }

    // The session cookie of a good login; empty when the login failed.
    std::string LoginCookie() {
        auto tool = NewClient();
        HttpReply login = Login(*tool, "SN1", "good1");
        if (login.body.empty() || login.body[0] != 'L') return "";
        for (const std::string& header : login.headers) {
            if (header.rfind("Set-Cookie: ", 0) == 0) {
                return header.substr(12, header.find(';') - 12);
            }
        }
        return "";
    }
};

std::string Source(int i) {
    return "127.2." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
}

TEST_F(ConnectionTest, SlowAndSilentClientsHoldNoWorker) {
    StartService({"--threads", "2", "--request-timeout", "60", "--idle-timeout", "60"});
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 90; ++i) {
        slow.push_back(std::make_unique<RawConnection>(Service().Port(), Source(i)));
        ASSERT_TRUE(slow.back()->Connected()) << i;
        if (i % 3 == 1) slow.back()->Send("POST /script/update.php HTTP/1.1\r\nHo");
        if (i % 3 == 2) {
            slow.back()->Send("POST /script/get.php HTTP/1.1\r\nContent-Length: 100\r\n\r\nf=0");
        }
    }
    // Let every connection reach the service before the tool comes.
    std::this_thread::sleep_for(milliseconds(300));
    ExpectToolServed(milliseconds(3000));
    for (std::size_t i = 0; i < slow.size(); ++i) {
        EXPECT_FALSE(slow[i]->ClosedWithin(milliseconds(0))) << i;
    }
}

// Answers larger than what the kernel buffers for a client that does not read: their rest
// is sent by the event loop, and the workers go on to other requests.
TEST_F(ConnectionTest, ClientsThatReadSlowlyHoldNoWorker) {
    // The service may hold the rest of the answer.
    const std::string large = AddLargeCardFile();
    StartService({"--threads", "2", "--answer-buffer-kib", "16384"});
    const std::string cookie = LoginCookie();
    ASSERT_FALSE(cookie.empty());
    // Card files are listed by name: Data\a.bin is 0, Data\large.bin 1.
    const std::string request = "POST /script/get.php HTTP/1.1\r\nHost: x\r\nCookie: " + cookie +
                                "\r\nContent-Length: 3\r\n\r\nf=1";
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 6; ++i) {
        readers.push_back(std::make_unique<RawConnection>(Service().Port(), Source(i), 4096));
        ASSERT_TRUE(readers.back()->Connected()) << i;
        ASSERT_TRUE(readers.back()->Send(request)) << i;
    }
    std::this_thread::sleep_for(milliseconds(300));
    ExpectToolServed(milliseconds(3000));
    // Every reader then gets its whole answer.
    for (std::size_t i = 0; i < readers.size(); ++i) {
        std::string answer = readers[i]->ReadAnswer(milliseconds(10000));
        ASSERT_EQ(0u, answer.rfind("HTTP/1.1 200 ", 0)) << i;
        EXPECT_EQ("BF" + large, answer.substr(answer.find("\r\n\r\n") + 4)) << i;
    }
}

// A card file's answer goes from the file: with no answer buffer at all and one worker, clients
// that read nothing of a large file (whole or from a range) hold no worker, and each then
// gets its bytes exactly.
TEST_F(ConnectionTest, FileAnswersToClientsThatDoNotReadHoldNoWorkerWithoutABuffer) {
    const std::string large = AddLargeCardFile();
    StartService({"--threads", "1", "--answer-buffer-kib", "0"});
    const std::string cookie = LoginCookie();
    ASSERT_FALSE(cookie.empty());
    const struct {
        std::string range;
        std::string status;
        std::string body;
    } cases[] = {
        {"", "200", "BF" + large},
        {"Range: bytes=1000001-\r\n", "206", ("BF" + large).substr(1000001)},
        {"Range: bytes=1-5000000\r\n", "206", ("BF" + large).substr(1, 5000000)},
    };
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        readers.push_back(std::make_unique<RawConnection>(Service().Port(), Source(int(i)), 4096));
        ASSERT_TRUE(readers.back()->Connected()) << i;
        ASSERT_TRUE(
            readers.back()->Send("POST /script/get.php HTTP/1.1\r\nHost: x\r\nCookie: " + cookie +
                                 "\r\n" + cases[i].range + "Content-Length: 3\r\n\r\nf=1"))
            << i;
    }
    std::this_thread::sleep_for(milliseconds(300));
    ExpectToolServed(milliseconds(3000));
    for (std::size_t i = 0; i < readers.size(); ++i) {
        std::string answer = readers[i]->ReadAnswer(milliseconds(10000));
        ASSERT_EQ(0u, answer.rfind("HTTP/1.1 " + cases[i].status + " ", 0)) << i;
        EXPECT_TRUE(answer.substr(answer.find("\r\n\r\n") + 4) == cases[i].body) << i;
    }
}

TEST_F(ConnectionTest, DeadlinesEndSlowHeadsSlowBodiesAndIdleConnections) {
    StartService({"--request-timeout", "1", "--idle-timeout", "1"});
    RawConnection idle(Service().Port());
    RawConnection slowHead(Service().Port());
    RawConnection slowBody(Service().Port());
    RawConnection afterAnswer(Service().Port());
    slowHead.Send("POST /script/update.php HTTP/1.1\r\n");
    slowBody.Send("POST /script/update.php HTTP/1.1\r\nContent-Length: 1000\r\n\r\nserial=");
    afterAnswer.Send("GET /priv-policy/usr-reg/en/ HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(0u, afterAnswer.ReadAnswer(milliseconds(2000)).rfind("HTTP/1.1 200 ", 0));
    // A byte every 200 ms keeps neither alive past its deadline.
    for (int i = 0; i < 8; ++i) {
        std::this_thread::sleep_for(milliseconds(200));
        slowHead.Send("X");
    }
    std::string headAnswer = slowHead.ReadUntilClosed(milliseconds(3000));
    EXPECT_EQ(0u, headAnswer.rfind("HTTP/1.1 408 ", 0)) << headAnswer;
    EXPECT_EQ("", idle.ReadUntilClosed(milliseconds(3000)));
    EXPECT_TRUE(idle.ClosedWithin(milliseconds(0)));
    EXPECT_EQ("", afterAnswer.ReadUntilClosed(milliseconds(3000)));
    EXPECT_TRUE(afterAnswer.ClosedWithin(milliseconds(0)));
    // The body's floor rate only counts after the grace of the request timeout.
    std::string bodyAnswer = slowBody.ReadUntilClosed(milliseconds(3000));
    EXPECT_EQ(0u, bodyAnswer.rfind("HTTP/1.1 408 ", 0)) << bodyAnswer;
}

TEST_F(ConnectionTest, OneAddressOpensABoundedNumberOfConnections) {
    StartService({"--max-per-address", "3"});
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(Service().Port(), "127.3.0.1"));
    }
    RawConnection over(Service().Port(), "127.3.0.1");
    EXPECT_TRUE(over.ClosedWithin(milliseconds(2000)));
    RawConnection other(Service().Port(), "127.3.0.2");
    other.Send("GET /priv-policy/usr-reg/en/ HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(0u, other.ReadAnswer(milliseconds(2000)).rfind("HTTP/1.1 200 ", 0));
    // A connection that ends frees its place.
    held.pop_back();
    std::this_thread::sleep_for(milliseconds(200));
    RawConnection again(Service().Port(), "127.3.0.1");
    again.Send("GET /priv-policy/usr-reg/en/ HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(0u, again.ReadAnswer(milliseconds(2000)).rfind("HTTP/1.1 200 ", 0));
}

// A client that sends each request's head and body in two writes and holds the second until
// the first is acknowledged (as proxies do) is not kept waiting for a delayed acknowledgement
// (some 40 ms each time) before its body may follow.
TEST_F(ConnectionTest, ARequestSentInPiecesIsAcknowledgedAtOnce) {
    StartService();
    RawConnection connection(Service().Port());
    const std::string request = FormRequest("/script/get.php", "f=0");
    const std::size_t headEnd = request.find("\r\n\r\n") + 4;
    constexpr int kRequests = 20;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(connection.Send(request.substr(0, headEnd))) << i;
        ASSERT_TRUE(connection.Send(request.substr(headEnd))) << i;
        ASSERT_EQ(0u, connection.ReadAnswer(milliseconds(2000)).rfind("HTTP/1.1 403 ", 0)) << i;
    }
    EXPECT_LT(Clock::now() - start, milliseconds(kRequests * 15));
}

TEST_F(ConnectionTest, OneConnectionServesEveryRequestOfARun) {
    StartService();
    RawConnection connection(Service().Port());
    HttpReply login = [&] {
        auto tool = NewClient();
        return Login(*tool, "SN1", "good1");
    }();
    ASSERT_EQ(200, login.status);
    for (int i = 0; i < 300; ++i) {
        connection.Send("GET /priv-policy/usr-reg/jp/ HTTP/1.1\r\nHost: x\r\n\r\n");
        std::string answer = connection.ReadAnswer(milliseconds(2000));
        ASSERT_EQ(0u, answer.rfind("HTTP/1.1 200 ", 0)) << i;
        ASSERT_EQ(std::string::npos, answer.find("Connection: close")) << i;
    }
    EXPECT_FALSE(connection.ClosedWithin(milliseconds(0)));
}

}  // namespace
}  // namespace zem::test
