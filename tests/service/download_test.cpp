// Card files by list index: only for a live session, only while its list is open, and
// always the bytes of the list the session logged in with.
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/service/service_fixture.h"
#include "tests/support/sandbox.h"

namespace zem::test {
namespace {

class DownloadTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("A\\first.txt", "first file");
        AddCardFile("B\\second.txt", std::string("second\0file", 11));
        AddAccount("SN1", "good1", true);
    }
};

TEST_F(DownloadTest, SessionGetsFilesUntilItsListEnds) {
    StartService();
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);

    EXPECT_EQ("BFfirst file", tool->Post("/script/get.php", "f=0").body);
    EXPECT_EQ(std::string("BFsecond\0file", 13), tool->Post("/script/get.php", "f=1").body);
    for (const char* body : {"f=2", "f=-2", "f=x", "f=", "g=0", "f=99999999999"}) {
        HttpReply reply = tool->Post("/script/get.php", body);
        EXPECT_GE(reply.status, 400) << body;
        EXPECT_NE(0u, reply.body.rfind("BF", 0)) << body;
    }

    HttpReply closing = tool->Post("/script/get.php", "f=-1");
    EXPECT_EQ(200, closing.status);
    EXPECT_EQ("", closing.body);
    HttpReply after = tool->Post("/script/get.php", "f=0");
    EXPECT_GE(after.status, 400);
    EXPECT_NE(0u, after.body.rfind("BF", 0));
}

TEST_F(DownloadTest, NoFileWithoutAValidSession) {
    StartService();
    auto stranger = NewClient();
    for (const char* body : {"f=0", "f=-1"}) {
        HttpReply reply = stranger->Post("/script/get.php", body);
        EXPECT_EQ(403, reply.status) << body;
        EXPECT_NE(0u, reply.body.rfind("BF", 0)) << body;
    }
    // A refused login sets no session; a made-up cookie is none either.
    Login(*stranger, "SN1", "wrong");
    EXPECT_EQ(403, stranger->Post("/script/get.php", "f=0").status);
    HttpClient forger(Service().BaseUrl());
    forger.SendCookie("ZEMSESSION=" + std::string(64, '0'));
    EXPECT_EQ(403, forger.Post("/script/get.php", "f=0").status);
}

TEST_F(DownloadTest, LargeFileIsStreamedNotHeld) {
    // 192 MiB, mostly a hole: cheap on disk, and far above the bound on the service's memory.
    std::filesystem::path big = Catalog() / "card" / "C" / "big.img";
    std::filesystem::create_directories(big.parent_path());
    {
        std::ofstream out(big, std::ios::binary);
        out << "head";
    }
    std::filesystem::resize_file(big, 192u << 20);
    {
        std::fstream out(big, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp((192u << 20) - 4);
        out << "tail";
    }
    StartService();
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    ASSERT_EQ("BFfirst file", tool->Post("/script/get.php", "f=0").body);
    long before = Service().PeakMemoryKiB();
    HttpReply reply = tool->Post("/script/get.php", "f=2");
    ASSERT_EQ(CURLE_OK, reply.result);
    ASSERT_EQ((192u << 20) + 2, reply.body.size());
    EXPECT_EQ("BFhead", reply.body.substr(0, 6));
    EXPECT_EQ("tail", reply.body.substr(reply.body.size() - 4));
    long after = Service().PeakMemoryKiB();
    EXPECT_GT(before, 0);
    EXPECT_LT(after - before, 32 * 1024) << "KiB more at the peak";
}

TEST_F(DownloadTest, ReloadKeepsEachSessionOnItsOwnList) {
    StartService();
    auto before = NewClient();
    std::string oldList = Login(*before, "SN1", "good1").body;
    ASSERT_EQ(4u + 2 * 284, oldList.size());

    // "A\0.txt" sorts first, so every index of the old list now names another file.
    AddCardFile("A\\0.txt", "inserted");
    Service().Signal(SIGHUP);
    auto after = NewClient();
    ASSERT_TRUE(WaitFor([&] { return Login(*after, "SN1", "good1").body.size() == 4 + 3 * 284; }));
    EXPECT_EQ("BFinserted", after->Post("/script/get.php", "f=0").body);
    EXPECT_EQ("BFfirst file", before->Post("/script/get.php", "f=0").body);
}

TEST_F(DownloadTest, FileChangedSinceTheListIsNotServed) {
    StartService();
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    AddCardFile("A\\first.txt", "first file, edited");
    HttpReply reply = tool->Post("/script/get.php", "f=0");
    EXPECT_EQ(503, reply.status);
    EXPECT_NE(0u, reply.body.rfind("BF", 0));
}

TEST_F(DownloadTest, StopsCleanlyOnSigterm) {
    StartService();
    EXPECT_EQ(0, Service().Stop());
    EXPECT_NE(std::string::npos, ReadFile(LogFile()).find("stopping"));
}

// A resumed download asks for the rest of the body ("BF" and the file): the part comes with
// 206 and one Content-Range that names it and the whole length; a range wholly past the body
// gets 416 with "bytes */TOTAL" and no body at all; a Range header that is not understood, and
// several ranges, are ignored: the whole body with 200.
TEST_F(DownloadTest, RangesAreAnsweredAsTheRulesForHttpRangesSay) {
    StartService();
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    const std::string body = "BFfirst file";  // 12 bytes
    struct Case {
        std::vector<std::string> headers;
        long status;
        std::string answer;
        std::string contentRange;  // "" for none
    };
    const Case cases[] = {
        {{"Range: bytes=0-"}, 206, body, "bytes 0-11/12"},
        {{"Range: bytes=5-"}, 206, body.substr(5), "bytes 5-11/12"},
        {{"Range: bytes=11-"}, 206, "e", "bytes 11-11/12"},
        {{"Range: bytes=2-6"}, 206, body.substr(2, 5), "bytes 2-6/12"},
        {{"Range: bytes=2-400"}, 206, body.substr(2), "bytes 2-11/12"},
        {{"Range: bytes=-4"}, 206, body.substr(8), "bytes 8-11/12"},
        {{"Range: bytes=-40"}, 206, body, "bytes 0-11/12"},
        {{"Range: BYTES=5-"}, 206, body.substr(5), "bytes 5-11/12"},
        {{"Range: bytes=12-"}, 416, "", "bytes */12"},
        {{"Range: bytes=105002-"}, 416, "", "bytes */12"},
        {{"Range: bytes=-0"}, 416, "", "bytes */12"},
        {{"Range: bytes=0-1,4-5"}, 200, body, ""},
        {{"Range: bytes=6-2"}, 200, body, ""},
        {{"Range: lines=1-"}, 200, body, ""},
        {{"Range: bytes=x-"}, 200, body, ""},
        {{"Range: bytes=-"}, 200, body, ""},
        {{"Range: bytes=+5-"}, 200, body, ""},
        {{"Range: bytes=5"}, 200, body, ""},
        {{"Range: bytes 5-"}, 200, body, ""},
        {{"Range: bytes=99999999999999999999-"}, 200, body, ""},
        {{"Range: bytes=5-", "Range: bytes=7-"}, 200, body, ""},
        {{"Zem-R: bytes=5-"}, 200, body, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.front());
        HttpReply reply = tool->Post("/script/get.php", "f=0", c.headers);
        EXPECT_EQ(c.status, reply.status);
        EXPECT_EQ(c.answer, reply.body);
        std::vector<std::string> ranges;
        for (const std::string& line : reply.headers) {
            if (line.size() > 14 && strncasecmp(line.c_str(), "Content-Range:", 14) == 0) {
                ranges.push_back(line);
            }
        }
        const std::vector<std::string> expected =
            c.contentRange.empty()
                ? std::vector<std::string>{}
                : std::vector<std::string>{"Content-Range: " + c.contentRange + "\r\n"};
        EXPECT_EQ(expected, ranges);
        if (c.status == 416) {
            EXPECT_TRUE(reply.HasHeaderStartingWith("Content-Length: 0"));
        }
    }
}

// Behind nginx the service names each body for nginx to send: a card file by its copy with
// the prefix (made once, whole), the manual and the client by their names; nothing of a body
// goes out itself.
TEST_F(DownloadTest, BehindNginxBodiesAreNamedForNginxToSend) {
    WriteFile(Catalog() / "manual" / "user guide.pdf", "%PDF-1.4 manual");
    WriteFile(Catalog() / "client" / "zem.exe", "new client bytes");
    WriteFile(Catalog() / "client" / "version", "340\n");  // not newer: the list comes
    StartService({"--accel-redirect", "/zem-files/"});
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    const std::string copyName = "79ffed91dea0b50d7b7fd966672b0d5e-10";  // MD5 of "first file"

    for (int round = 0; round < 2; ++round) {
        HttpReply reply = tool->Post("/script/get.php", "f=0", {"Range: bytes=4-"});
        EXPECT_EQ(200, reply.status);
        EXPECT_EQ("", reply.body);
        EXPECT_TRUE(reply.HasHeaderStartingWith("X-Accel-Redirect: /zem-files/card/" + copyName))
            << "round " << round;
    }
    EXPECT_EQ("BFfirst file", ReadFile(Data() / "accel" / copyName));
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Data() / "accel")) {
        EXPECT_EQ(std::string::npos, entry.path().string().find(".tmp")) << entry.path();
        ++entries;
    }
    EXPECT_EQ(1u, entries);

    HttpReply manual = tool->Get("/manual/user%20guide.pdf");
    EXPECT_EQ(200, manual.status);
    EXPECT_EQ("", manual.body);
    EXPECT_TRUE(
        manual.HasHeaderStartingWith("X-Accel-Redirect: /zem-files/manual/user%20guide.pdf"));
    HttpReply client = tool->Get("/client/zem.exe");
    EXPECT_EQ(200, client.status);
    EXPECT_EQ("", client.body);
    EXPECT_TRUE(client.HasHeaderStartingWith("X-Accel-Redirect: /zem-files/client/zem.exe"));
    // The session rules stay the service's own.
    EXPECT_EQ(403, NewClient()->Post("/script/get.php", "f=0").status);
}

TEST_F(DownloadTest, AnAccelLocationMustBeAPathOfItsOwn) {
    for (const char* bad : {"zem-files/", "/zem-files", "/", "/a b/", "/x?y/"}) {
        ProcessResult result =
            RunService({"--catalog", Catalog().string(), "--data", Data().string(), "--listen",
                        "127.0.0.1:0", "--accel-redirect", bad});
        EXPECT_NE(0, result.exitCode) << bad;
        EXPECT_NE(std::string::npos, result.err.find("--accel-redirect")) << bad;
    }
}

}  // namespace
}  // namespace zem::test
