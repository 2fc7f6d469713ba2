// A refused head or body ends the connection: what the client sent after it, or inside the
// refused body, is never taken for a request, routed or logged.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/service/raw_connection.h"
#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

using std::chrono::milliseconds;

constexpr const char* kSmuggled =
    "GET /client/zem.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    "POST /script/update.php HTTP/1.1\r\nContent-Length: 40\r\n\r\n"
    "serial=SN1&pwd=smuggled-secret&clientversion=340";

class RefusedRequestTest : public ServiceTest {
  protected:
    void SetUp() override {
        WriteFile(Catalog() / "client" / "zem.exe", "new client bytes");
        WriteFile(Catalog() / "client" / "version", "341");
        StartService();
        logStart_ = ReadFile(LogFile()).size();
    }

    // What the service logged since the test began.
    std::string NewLog() { return ReadFile(LogFile()).substr(logStart_); }

    // Sends `bytes` on one connection; everything answered until the service closed it.
    std::string Exchange(const std::string& bytes) {
        RawConnection connection(Service().Port());
        EXPECT_TRUE(connection.Connected());
        connection.Send(bytes);  // may be cut off by the refusal
        return connection.ReadUntilClosed(milliseconds(10000));
    }

    std::size_t logStart_ = 0;
};

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A chunked body made of `repeat` copies of `chunk`, not terminated.
std::string Chunks(const std::string& chunk, std::size_t repeat) {
    std::ostringstream size;
    size << std::hex << chunk.size();
    std::string one = size.str() + "\r\n" + chunk + "\r\n";
    std::string all;
    all.reserve(one.size() * repeat);
    for (std::size_t i = 0; i < repeat; ++i) all += one;
    return all;
}

TEST_F(RefusedRequestTest, BodiesOverTheirBoundEndTheConnection) {
    const std::string filler = std::string(4000, 'x') + kSmuggled;
    struct Case {
        const char* what;
        std::string request;
    };
    const Case cases[] = {
        {"chunked form", "POST /script/update.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                             Chunks(filler, 40)},
        {"form with a length", "POST /script/update.php HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" +
                                   filler + std::string(kSmuggled)},
        {"chunked upload",
         "POST /script/logupload.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Chunks(std::string(1 << 20, 'y') + kSmuggled, 65)},
        {"upload with a length",
         "POST /script/logupload.php HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n" +
             std::string(kSmuggled)},
    };
    for (const Case& c : cases) {
        std::string answers = Exchange(c.request + kSmuggled);
        EXPECT_EQ(1u, CountOf(answers, "HTTP/1.1 ")) << c.what << "\n" << answers.substr(0, 300);
        EXPECT_EQ(0u, answers.rfind("HTTP/1.1 413 ", 0)) << c.what;
        EXPECT_NE(std::string::npos, answers.find("Connection: close")) << c.what;
    }
    std::string log = NewLog();
    EXPECT_EQ(4u, CountOf(log, " 413 ")) << log;
    EXPECT_EQ(4u, CountOf(log, "\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("zem.exe")) << log;
    EXPECT_EQ(std::string::npos, log.find("secret")) << log;
}

TEST_F(RefusedRequestTest, MalformedLengthsAndHandlerRefusalsEndTheConnectionToo) {
    const std::string cases[] = {
        "POST /script/update.php HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "POST /script/update.php HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "POST /script/update.php HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: "
        "chunked\r\n\r\n0\r\n\r\n",
        // Read whole and refused by its handler: a form that is not one.
        FormRequest("/script/update.php", "pwd=a%zz&serial=SN1"),
    };
    for (const std::string& request : cases) {
        std::string answers = Exchange(request + kSmuggled);
        EXPECT_EQ(1u, CountOf(answers, "HTTP/1.1 ")) << request << answers;
        EXPECT_EQ(0u, answers.rfind("HTTP/1.1 400 ", 0)) << request << answers;
        EXPECT_NE(std::string::npos, answers.find("Connection: close")) << request;
    }
    std::string log = NewLog();
    EXPECT_EQ(4u, CountOf(log, " 400 ")) << log;
    EXPECT_EQ(std::string::npos, log.find("zem.exe")) << log;
    EXPECT_EQ(std::string::npos, log.find("secret")) << log;
}

TEST_F(RefusedRequestTest, PipelinedRequestsThatAreSoundAreAllAnswered) {
    std::string get = "GET /client/zem.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    RawConnection connection(Service().Port());
    ASSERT_TRUE(connection.Send(get + get + get));
    for (int i = 0; i < 3; ++i) {
        std::string answer = connection.ReadAnswer(milliseconds(5000));
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 200 ", 0)) << i << answer;
        EXPECT_NE(std::string::npos, answer.find("new client bytes")) << i;
    }
}

}  // namespace
}  // namespace zem::test
