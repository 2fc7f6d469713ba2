// One card file through the staging file: request, reception with its bounds, and the move
// into place.
#include "update/card_files/stage_and_install.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "net/http_session.h"
#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"
#include "tests/support/session_settings.h"
#include "tests/support/test_server.h"
#include "tests/update/record_bytes.h"
#include "update/card_files/kept_bytes.h"
#include "update/card_files/retry_and_resume.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

class CardFileDownloadTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    ReceivedReply Fetch(const zem::test::Reply& reply, std::uint64_t bound,
                        std::int64_t index = 0) {
        server_.Route("/script/get.php", reply);
        PrepareFileRequest(session_, index);
        return ReceiveIntoStaging(session_, bound);
    }

    zem::test::CardSandbox card_;
    zem::test::TestServer server_;
    net::HttpSession session_{zem::test::SessionsAt(server_.BaseUrl())};
};

TEST_F(CardFileDownloadTest, FileArrivesWithoutItsPrefixUnderItsName) {
    card_.Write("Maps/area.bin", "the old map");
    std::string body(300000, '\0');
    zem::test::PatternBytes(0, body.data(), body.size());

    ReceivedReply reply = Fetch({.body = "BF" + body}, body.size() + 2, 7);
    EXPECT_EQ(reply.reception, Reception::Received);
    EXPECT_EQ(reply.length, static_cast<std::int64_t>(body.size() + 2));
    EXPECT_TRUE(reply.prefixOk);
    EXPECT_EQ(server_.LastRequest().method, "POST");
    EXPECT_EQ(server_.LastRequest().body, "f=7");
    // Until the move the card keeps its old file.
    EXPECT_EQ(card_.Read("Maps/area.bin"), "the old map");

    EXPECT_EQ(InstallStagedFile(test::MakeRecord("Maps\\area.bin", 300000)),
              Installation::Installed);
    EXPECT_TRUE(card_.Read("Maps/area.bin") == body);
    EXPECT_FALSE(card_.Exists(kStagingPath));

    ASSERT_EQ(Fetch({.body = "BF\n"}, 10).reception, Reception::Received);
    EXPECT_EQ(InstallStagedFile(test::MakeRecord("New\\Deep\\one.txt", 1)),
              Installation::Installed);
    EXPECT_EQ(card_.Read("New/Deep/one.txt"), "\n");
}

TEST_F(CardFileDownloadTest, ReceptionOutcomes) {
    struct Case {
        const char* name;
        zem::test::Reply reply;
        std::uint64_t bound;
        Reception reception;
        bool prefixOk;  // looked at for complete replies only
    };
    const std::string big(5000, 'x');
    for (const Case& c : {
             Case{"shortest file", {.body = "BFx"}, 3, Reception::Received, true},
             Case{"no prefix",
                  {.status = 404, .body = "<html>404</html>"},
                  100,
                  Reception::Received,
                  false},
             Case{"prefix only", {.body = "BF"}, 100, Reception::OutOfBounds, true},
             Case{"empty", {.body = ""}, 100, Reception::OutOfBounds, false},
             Case{"declared over bound", {.body = "BF" + big}, 5001, Reception::OutOfBounds, true},
             Case{"chunked over bound",
                  {.body = "BF" + big, .chunked = true},
                  5001,
                  Reception::OutOfBounds,
                  true},
             Case{"cut mid-file",
                  {.body = "BF" + big, .cutAfter = 1200},
                  6000,
                  Reception::TransferFailed,
                  true},
         }) {
        SCOPED_TRACE(c.name);
        card_.Write(kStagingPath, "left over");
        ReceivedReply reply = Fetch(c.reply, c.bound);
        EXPECT_EQ(reply.reception, c.reception);
        if (c.reception == Reception::Received) {
            EXPECT_EQ(reply.prefixOk, c.prefixOk);
        }
        // A complete reply keeps its staging file, waiting for its checks; a cut one keeps
        // what arrived, to go on from.
        const bool cut = c.reception == Reception::TransferFailed;
        EXPECT_EQ(reply.partialLeft, cut);
        EXPECT_EQ(card_.Exists(kStagingPath), c.reception == Reception::Received || cut);
        RemoveStagingFile();
    }
}

TEST_F(CardFileDownloadTest, CardFaultsAreWriteFailures) {
    for (platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Write}) {
        SCOPED_TRACE(static_cast<int>(op));
        platform::SetFileFaultHook([op](platform::FileOp o, const std::string& path) {
            return o == op && path == kStagingPath;
        });
        EXPECT_EQ(Fetch({.body = "BF" + std::string(200000, 'w')}, 300000).reception,
                  Reception::WriteFailed);
        platform::SetFileFaultHook(nullptr);
        EXPECT_FALSE(card_.Exists(kStagingPath));
    }
}

TEST_F(CardFileDownloadTest, RefusedInstallationsKeepTheOldFile) {
    card_.Write("Data/file.dat", "old");
    card_.Write("ver.dat", "records");
    struct Case {
        const char* name;
        platform::FileOp fault;
        const char* faultPath;
        Installation outcome;
    };
    for (const Case& c : {
             Case{"Data\\file.dat", platform::FileOp::Rename, kStagingPath,
                  Installation::FileFailed},
             Case{"Data\\Sub\\file.dat", platform::FileOp::CreateDirectory, "Data/Sub",
                  Installation::FolderFailed},
             Case{"..\\outside.dat", platform::FileOp::List, "", Installation::FolderFailed},
             Case{"Data\\..\\..\\outside.dat", platform::FileOp::List, "",
                  Installation::FolderFailed},
             Case{"\\rooted.dat", platform::FileOp::List, "", Installation::FolderFailed},
             Case{"C:\\drive.dat", platform::FileOp::List, "", Installation::FolderFailed},
         }) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Fetch({.body = "BFnew"}, 10).reception, Reception::Received);
        platform::SetFileFaultHook([&c](platform::FileOp op, const std::string& path) {
            return op == c.fault && zem::test::Slashed(path) == c.faultPath;
        });
        EXPECT_EQ(InstallStagedFile(test::MakeRecord(c.name, 3)), c.outcome);
        platform::SetFileFaultHook(nullptr);
        EXPECT_FALSE(card_.Exists(kStagingPath));
    }
    EXPECT_EQ(card_.Read("Data/file.dat"), "old");
    EXPECT_FALSE(card_.Exists("Data/Sub"));
    EXPECT_FALSE(std::filesystem::exists(card_.Root().parent_path() / "outside.dat"));

    // A name that fills all 248 bytes has no end and is refused too.
    ASSERT_EQ(Fetch({.body = "BFnew"}, 10).reception, Reception::Received);
    UpdateFileRecord unterminated = test::MakeRecord(std::string(kNameBytes, 'n'), 3);
    EXPECT_EQ(InstallStagedFile(unterminated), Installation::FolderFailed);
}

// A server that trickles a card file just above the stall floor is cut at the file's deadline
// as a stall would cut it, and what arrived stays for the resume. The deadline is the reply
// file's alone: the session's next request has none.
TEST_F(CardFileDownloadTest, ATransferPastItsDeadlineEndsAsAStallAndKeepsItsBytes) {
    using namespace std::chrono_literals;
    const std::string body(4000, 't');
    // About 250 bytes a second: over the floor, and 16 s for the file.
    server_.Route("/script/get.php", zem::test::Reply{.body = "BF" + body, .dribble = 4ms});
    server_.Route("/slow", zem::test::Reply{.body = std::string(300, 's'), .dribble = 4ms});
    net::TransferLimits limits;
    limits.stallBytesPerSecond = 100;
    limits.stallSeconds = 2;
    limits.deadlineSeconds = 1;
    limits.deadlineBytesPerSecond = 1'000'000;
    net::HttpSession session(zem::test::SessionsAt(server_.BaseUrl(), limits));
    const UpdateFileRecord record =
        test::MakeRecord("Data\\slow.bin", static_cast<std::uint32_t>(body.size()));

    const auto start = std::chrono::steady_clock::now();
    const ReceivedReply reply =
        ReceiveCardFile(session, record, 0, body.size() + 2, nullptr, ReceiveRetries{.count = 0});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.reception, Reception::TransferFailed);
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 5s);
    const std::string kept = card_.Read(kPartialPath);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), body.size());
    EXPECT_EQ(kept, body.substr(0, kept.size()));
    EXPECT_EQ(KeptPartialName(), "Data\\slow.bin");
    EXPECT_FALSE(card_.Exists(kStagingPath));

    session.ClearParams();
    session.SetUrl(server_.Url("/slow"));
    EXPECT_EQ(session.Perform(), net::kTransferOk);
    EXPECT_EQ(session.ReplyLength(), 300);
}

}  // namespace
}  // namespace zem::update
