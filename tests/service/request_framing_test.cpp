// Where a request ends on the connection, and which heads and bodies are refused before any
// handler sees them.
#include <gtest/gtest.h>

#include "service/http/request_framing.h"

namespace zem::service {
namespace {

using Phase = RequestFramer::Phase;

constexpr const char* kNext = "GET /client/zem.exe HTTP/1.1\r\nHost: x\r\n\r\n";

FramingLimits SmallLimits() {
    FramingLimits limits;
    limits.headBytes = 512;
    limits.formBody = 16;
    limits.uploadBody = 64;
    return limits;
}

struct Framed {
    Phase phase;
    int status;
    std::size_t consumed;
};

Framed FrameWhole(const std::string& bytes) {
    RequestFramer framer(SmallLimits());
    RequestFramer::Fed fed = framer.Feed(bytes);
    return {framer.CurrentPhase(), framer.RefusalOf().status, fed.consumed};
}

Framed FrameByteByByte(const std::string& bytes) {
    RequestFramer framer(SmallLimits());
    std::size_t consumed = 0;
    for (char c : bytes) {
        if (framer.CurrentPhase() == Phase::Complete || framer.CurrentPhase() == Phase::Refused)
            break;
        consumed += framer.Feed(std::string_view(&c, 1)).consumed;
    }
    return {framer.CurrentPhase(), framer.RefusalOf().status, consumed};
}

std::string Post(const std::string& path, const std::string& headers, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n" + body;
}

TEST(RequestFramingTest, EndsEachRequestExactlyWhereItsFramingSays) {
    const std::string get = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string sized = Post("/script/get.php", "Content-Length: 3\r\n", "f=1");
    const std::string chunked = Post("/script/update.php", "Transfer-Encoding: chunked\r\n",
                                     "3;ext=1\r\nf=1\r\n2\r\n&a\r\n0\r\nTrailer: t\r\n\r\n");
    const std::string upload =
        Post("/script/logupload.php", "Content-Length: 60\r\n", std::string(60, 'u'));
    for (const std::string& request : {get, sized, chunked, upload}) {
        for (auto frame : {FrameWhole, FrameByteByByte}) {
            Framed framed = frame(request + kNext);
            EXPECT_EQ(Phase::Complete, framed.phase) << request;
            EXPECT_EQ(request.size(), framed.consumed) << request;
        }
    }
}

TEST(RequestFramingTest, RefusesWhatTwoParsersCouldReadDifferently) {
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string big(40, 'b');
    const Case cases[] = {
        {"negative length", Post("/p", "Content-Length: -1\r\n", ""), 400},
        {"length not a number", Post("/p", "Content-Length: abc\r\n", ""), 400},
        {"length list", Post("/p", "Content-Length: 3, 3\r\n", "f=1"), 400},
        {"two lengths", Post("/p", "Content-Length: 3\r\nContent-Length: 3\r\n", "f=1"), 400},
        {"length and chunks",
         Post("/p", "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400},
        {"other coding", Post("/p", "Transfer-Encoding: gzip, chunked\r\n", ""), 400},
        {"chunks on a GET", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"space before colon", Post("/p", "Content-Length : 3\r\n", "f=1"), 400},
        {"folded header", Post("/p", "X: a\r\n b\r\n", ""), 400},
        {"bare line feed", "GET / HTTP/1.1\nHost: x\r\n\r\n", 400},
        {"bad version", "GET / HTTP/2.0\r\n\r\n", 400},
        {"no target", "GET  HTTP/1.1\r\n\r\n", 400},
        {"head too large", "GET / HTTP/1.1\r\nX: " + std::string(600, 'x') + "\r\n\r\n", 431},
        {"form over its bound", Post("/p", "Content-Length: 17\r\n", ""), 413},
        {"upload over its bound", Post("/script/logupload.php", "Content-Length: 65\r\n", ""), 413},
        {"chunks over the bound",
         Post("/p", "Transfer-Encoding: chunked\r\n",
              "10\r\n" + std::string(16, 'a') + "\r\n1\r\n"),
         413},
        {"chunk size not hex", Post("/p", "Transfer-Encoding: chunked\r\n", "zz\r\n"), 400},
        {"chunk size negative", Post("/p", "Transfer-Encoding: chunked\r\n", "-1\r\n"), 400},
        {"data longer than its chunk",
         Post("/p", "Transfer-Encoding: chunked\r\n", "2\r\nabc\r\n0\r\n\r\n"), 400},
        {"unknown expectation", Post("/p", "Expect: magic\r\n", ""), 417},
    };
    for (const Case& c : cases) {
        for (auto frame : {FrameWhole, FrameByteByByte}) {
            Framed framed = frame(c.request + kNext);
            EXPECT_EQ(Phase::Refused, framed.phase) << c.what;
            EXPECT_EQ(c.status, framed.status) << c.what;
        }
    }
}

// A request at a bound gets the same answer however its bytes are cut into reads.
TEST(RequestFramingTest, BoundsHoldAtTheSameByteWhereverTheReadsEnd) {
    auto head = [](std::size_t total) {
        std::string start = "GET / HTTP/1.1\r\nX: ";
        return start + std::string(total - start.size() - 4, 'x') + "\r\n\r\n";
    };
    auto trailers = [](int lines) {
        std::string body = "1\r\nx\r\n0\r\n";
        for (int i = 0; i < lines; ++i) body += "T: " + std::string(200, 't') + "\r\n";
        return Post("/p", "Transfer-Encoding: chunked\r\n", body + "\r\n");
    };
    struct Case {
        const char* what;
        std::string request;
        Phase phase;
        int status;
    };
    // The chunk framing may take twice the body's bound and the head's: 2 * 16 + 512 bytes.
    const Case cases[] = {
        {"head filling its bound", head(512 + 4), Phase::Complete, 0},
        {"head one byte over", head(512 + 5), Phase::Refused, 431},
        {"chunk framing within its bound", trailers(2), Phase::Complete, 0},
        {"chunk framing over its bound", trailers(3), Phase::Refused, 413},
    };
    for (const Case& c : cases) {
        for (auto frame : {FrameWhole, FrameByteByByte}) {
            Framed framed = frame(c.request + kNext);
            EXPECT_EQ(c.phase, framed.phase) << c.what;
            EXPECT_EQ(c.status, framed.status) << c.what;
            if (c.phase == Phase::Complete) {
                EXPECT_EQ(c.request.size(), framed.consumed) << c.what;
            }
        }
    }
}

TEST(RequestFramingTest, ContinueIsAnsweredHereAndTakenOutOfTheHead) {
    RequestFramer framer(SmallLimits());
    framer.Feed(Post("/script/get.php", "Expect: 100-continue\r\nContent-Length: 3\r\n", ""));
    EXPECT_EQ(Phase::Body, framer.CurrentPhase());
    EXPECT_TRUE(framer.WantsContinue());
    EXPECT_EQ(std::string::npos, framer.Head().find("Expect"));
    EXPECT_NE(std::string::npos, framer.Head().find("Content-Length: 3\r\n"));
    EXPECT_EQ("/script/get.php", framer.Path());
    EXPECT_EQ(3u, framer.Feed("f=1").consumed);
    EXPECT_EQ(Phase::Complete, framer.CurrentPhase());
}

}  // namespace
}  // namespace zem::service
