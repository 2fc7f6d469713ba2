#include <gtest/gtest.h>

#include <string>

#include "net/http_session.h"
#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"

namespace zem::net {
namespace {

using namespace std::string_literals;

class HttpFormTest : public ::testing::Test {
  protected:
    void SetUp() override { server_.Route("/script/logupload.php", test::Reply{.body = ""}); }
    void TearDown() override {
        platform::SetFileFaultHook(nullptr);
        UploadSession = nullptr;
    }

    // One log upload as the walk makes it: "file" with the file, then "name" with its name.
    int Upload(HttpSession& session, const std::string& path, const std::string& name) {
        UploadSession = &session;
        session.ClearParams();
        AddFormPart("file", FormPartKind::File, path);
        AddFormPart("name", FormPartKind::CopyContents, name);
        session.SetNarrowUrl(server_.Url("/script/logupload.php"));
        return session.Perform();
    }

    test::CardSandbox card_;
    test::TestServer server_;
};

TEST_F(HttpFormTest, FilePartAndNamePartArriveInOrder) {
    // Bytes that look like multipart syntax must come through untouched.
    const std::string contents = "line 1\r\n--boundary\r\n\0\xff tail\0"s;
    struct Case {
        std::string path;
        std::string name;
        std::string contentType;
    };
    for (const Case& c : {Case{"logs\\tool-0001.log", "tool-0001.log", "application/octet-stream"},
                          Case{"logs\\\xE8\xA8\x98\xE9\x8C\xB2.txt", "\xE8\xA8\x98\xE9\x8C\xB2.txt",
                               "text/plain"}}) {
        SCOPED_TRACE(c.name);
        card_.Write("logs/" + c.name, contents);
        HttpSession session;
        ASSERT_EQ(Upload(session, c.path, c.name), kTransferOk);

        test::ReceivedRequest request = server_.LastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_TRUE(request.Header("Content-Type").starts_with("multipart/form-data"));
        ASSERT_EQ(request.parts.size(), 2u);
        EXPECT_EQ(request.parts[0].name, "file");
        EXPECT_EQ(request.parts[0].fileName, c.name);
        EXPECT_EQ(request.parts[0].contentType, c.contentType);
        EXPECT_TRUE(request.parts[0].content == contents);
        EXPECT_EQ(request.parts[1].name, "name");
        EXPECT_EQ(request.parts[1].fileName, "");
        EXPECT_EQ(request.parts[1].content, c.name);
    }
}

TEST_F(HttpFormTest, LargeFileGoesUpWhole) {
    std::string contents((3 << 20) + 17, '\0');
    test::PatternBytes(0, contents.data(), contents.size());
    card_.Write("big.log", contents);
    HttpSession session;
    ASSERT_EQ(Upload(session, "big.log", "big.log"), kTransferOk);
    test::ReceivedRequest request = server_.LastRequest();
    ASSERT_EQ(request.parts.size(), 2u);
    EXPECT_EQ(request.parts[0].content.size(), contents.size());
    EXPECT_TRUE(request.parts[0].content == contents);
}

TEST_F(HttpFormTest, FormIsSentOnceAndGoneAfterwards) {
    card_.Write("a.log", "A");
    HttpSession session;
    ASSERT_EQ(Upload(session, "a.log", "a.log"), kTransferOk);
    ASSERT_EQ(session.Perform(), kTransferOk);
    std::vector<test::ReceivedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].parts.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_TRUE(requests[1].parts.empty());
}

TEST_F(HttpFormTest, UnreadableFileFailsTheUpload) {
    card_.Write("present.log", std::string(100000, 'p'));
    HttpSession session;
    UploadSession = &session;
    EXPECT_NE(AddFormPart("file", FormPartKind::File, "missing.log"), kTransferOk);
    // The incomplete form is not sent.
    AddFormPart("name", FormPartKind::CopyContents, "missing.log");
    session.SetNarrowUrl(server_.Url("/script/logupload.php"));
    EXPECT_NE(session.Perform(), kTransferOk);
    EXPECT_EQ(server_.RequestCount(), 0u);

    // A read error while the file goes out fails the transfer.
    platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Read && path.ends_with("present.log");
    });
    EXPECT_NE(Upload(session, "present.log", "present.log"), kTransferOk);
}

TEST_F(HttpFormTest, AddFormPartWithoutUploadSessionFails) {
    UploadSession = nullptr;
    EXPECT_NE(AddFormPart("name", FormPartKind::CopyContents, "x"), kTransferOk);
}

}  // namespace
}  // namespace zem::net
