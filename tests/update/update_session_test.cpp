// The update session through the main window: the login request, the judgement of the reply,
// every tag of the answer and the client download.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/progress_board.h"
#include "platform/files.h"
#include "platform/window_types.h"
#include "res/control_ids.h"
#include "tests/support/environment.h"
#include "tests/update/update_flow_fixture.h"
#include "update/card_files/stage_and_install.h"
#include "update/self_update/download.h"
#include "zem_build_settings.h"

namespace zem::update::test {
namespace {

using platform::kMbIconInformation;
using platform::kMbIconQuestion;
using platform::kMbIconWarning;
using platform::kMbYesNo;

const std::string kConnecting = "Connecting to server...";
const std::string kOk = " OK\r\n\r\n";
const std::string kError = " Error\r\n\r\n";
const std::string kClientLine = "Downloading client udate... \r\n";
const std::string kInvalid = "Invalid Response from server";

class UpdateSessionTest : public UpdateFlowTest {};

TEST_F(UpdateSessionTest, EveryTagOfTheAnswer) {
    struct Case {
        const char* name;
        std::string answer;
        std::string status;
        Box box;
    };
    const std::string record(284, 'r');
    const std::string twoRecordsCounted = std::string("L\0\0\x02", 4) + record;
    const std::vector<Case> cases = {
        {"empty reply", "", kConnecting + kError, {kInvalid, 0}},
        {"one byte L", "L", kConnecting + kError, {kInvalid, 0}},
        {"one byte C", "C", kConnecting + kError, {kInvalid, 0}},
        {"two bytes I", "I:", kConnecting + kOk, {"Incorrect serial number or password", 0}},
        {"lower-case c",
         "client Update: http://x",
         kConnecting + kOk + kError,
         {kInvalid, kMbIconWarning}},
        {"lower-case l",
         "l" + std::string(300, '\0'),
         kConnecting + kOk + kError,
         {kInvalid, kMbIconWarning}},
        {"lower-case u", "u: register", kConnecting + kOk + kError, {kInvalid, kMbIconWarning}},
        {"unknown tag", "Error: no", kConnecting + kOk + kError, {kInvalid, kMbIconWarning}},
        {"C without the prefix", "Client update: http://x", kConnecting + kOk, {kInvalid, 0}},
        {"https", "Client Update: https://127.0.0.1/zem.exe", kConnecting + kOk, {kInvalid, 0}},
        {"prefix alone",
         "Client Update: http://",
         kConnecting + kOk + kClientLine + kError,
         {"Error downloading data", 0}},
        {"P answered No",
         "P: pending",
         kConnecting + kOk,
         {"A confirmation email was sent to your address, but you have not confirmed yet. Do "
          "you want to try registration again?",
          kMbYesNo | kMbIconQuestion}},
        {"list of 29 bytes",
         "L" + std::string(28, '\0'),
         kConnecting + kOk,
         {kInvalid, kMbIconWarning}},
        {"list of 30 bytes",
         "L" + std::string(29, '\0'),
         kConnecting + kOk,
         {kInvalid + " (#2)", kMbIconWarning}},
        {"list of 287 bytes",
         std::string("L\0\0\x01", 4) + std::string(283, 'r'),
         kConnecting + kOk,
         {kInvalid + " (#2)", kMbIconWarning}},
        {"count of 2, one record",
         twoRecordsCounted,
         kConnecting + kOk,
         {kInvalid + " (#2)", kMbIconWarning}},
    };
    card_.Write("logs/tool.log", "must stay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLogin(c.answer);
        RunSession({.logsOnCard = true});
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Boxes(), std::vector<Box>{c.box});
        // A client offer asks for the signed manifest that would name the client.
        std::vector<std::string> paths{"/script/update.php"};
        if (c.answer.starts_with("Client Update: http://")) paths.push_back("/script/manifest.php");
        EXPECT_EQ(RequestPaths(), paths);
        EXPECT_TRUE(restarts_.empty());
        EXPECT_FALSE(card_.Exists(kNewClientName));
    }
    EXPECT_EQ(card_.Read("logs/tool.log"), "must stay");
}

TEST_F(UpdateSessionTest, NoServerMeansCannotConnect) {
    zem::test::SetEnvironment("ZEM_SERVICE_URL", "http://127.0.0.1:1");
    RunSession();
    EXPECT_EQ(Status(), kConnecting + kError);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Cannot connect to server", 0}}));
}

TEST_F(UpdateSessionTest, MissingSerialOrPasswordSendsNothing) {
    AnswerLogin("I:");
    for (SessionOptions options : {SessionOptions{.serial = ""}, SessionOptions{.password = ""}}) {
        SCOPED_TRACE(options.serial + "/" + options.password);
        RunSession(options);
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Need User ID and Password", 0}}));
        EXPECT_EQ(Status(), "");
        EXPECT_EQ(server_.RequestCount(), 0u);
    }
}

TEST_F(UpdateSessionTest, LoginRequestCarriesTheValuesAsTheyAre) {
    struct Case {
        SessionOptions options;
        std::string body;
    };
    for (const Case& c : {
             Case{{.batch = true},
                  "serial=SN1001&pwd=pw42&notify=1&batch=1&clientversion=" ZEM_CLIENT_VERSION_TEXT},
             Case{{.notify = false},
                  "serial=SN1001&pwd=pw42&clientversion=" ZEM_CLIENT_VERSION_TEXT},
             Case{{.password = "p&w=d +\xC3\xBC"},
                  "serial=SN1001&pwd=p%26w%3Dd%20%2B%C3%BC&notify=1&"
                  "clientversion=" ZEM_CLIENT_VERSION_TEXT},
         }) {
        SCOPED_TRACE(c.body);
        AnswerLogin("I:");
        // Staging files of a session that was cut short go at the next one.
        card_.Write(kClientStagingPath, "half a client");
        card_.Write(kStagingPath, "half a card file");
        RunSession(c.options);
        EXPECT_FALSE(card_.Exists(kClientStagingPath));
        EXPECT_FALSE(card_.Exists(kStagingPath));
        ASSERT_EQ(server_.RequestCount(), 1u);
        const zem::test::ReceivedRequest request = server_.LastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Field("pwd"), c.options.password);
        EXPECT_EQ(request.Header("User-Agent"), "zem-updater/1.0");
        // Boxes show in batch mode as well; then the window closes.
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Incorrect serial number or password", 0}}));
        EXPECT_EQ(restarts_, c.options.batch
                                 ? std::vector<app::HandOver>{app::HandOver::EndBatchRun}
                                 : std::vector<app::HandOver>{});
    }
}

TEST_F(UpdateSessionTest, NewClientIsDownloadedAndTheWindowAskedToStartIt) {
    std::string client(300 * 1024, '\0');
    zem::test::PatternBytes(0, client.data(), client.size());
    server_.Route("/client/zem.exe", zem::test::Reply{.body = client});
    card_.Write(kNewClientName, "an older download");
    AnswerLogin("Client Update: " + server_.Url("/client/zem.exe"));
    RunSession();

    EXPECT_EQ(Status(), kConnecting + kOk + kClientLine + kOk);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(restarts_, std::vector<app::HandOver>{app::HandOver::StartDownloadedClient});
    EXPECT_TRUE(card_.Read(kNewClientName) == client);
    EXPECT_FALSE(card_.Exists(kClientStagingPath));
    EXPECT_EQ(server_.LastRequest().method, "GET");
    // The counter and its bar followed the download in kilobytes, on the screen.
    EXPECT_EQ(app::GetProgressBoard().counterTotal, 300);
    EXPECT_EQ(app::GetProgressBoard().counterPos, 300);
    EXPECT_TRUE(window_->Visible(res::IDC_COUNTER_TEXT));
    EXPECT_TRUE(window_->Visible(res::IDC_COUNTER_BAR));
    EXPECT_EQ(window_->Text(res::IDC_COUNTER_TEXT), "300/300 KB");
    EXPECT_EQ(window_->Pos(res::IDC_COUNTER_BAR), 300);
}

TEST_F(UpdateSessionTest, ClientDownloadFailures) {
    server_.Route("/client/cut",
                  zem::test::Reply{.body = std::string(100000, 'c'), .cutAfter = 5000});
    server_.Route("/client/zem.exe", zem::test::Reply{.body = "MZ new client"});
    struct Case {
        const char* path;
        bool folderInTheWay;
        Box box;
    };
    for (const Case& c : {
             Case{"/client/cut", false, {"Error downloading data", 0}},
             // A folder of that name: the rename's own error number.
             Case{
                 "/client/zem.exe",
                 true,
                 {"Cannot create file (" + std::to_string(zem::test::RenameOntoFolderError()) + ")",
                  0}},
         }) {
        SCOPED_TRACE(c.path);
        if (c.folderInTheWay) {
            ASSERT_TRUE(platform::CreateDirectoryAt(kNewClientName));
        }
        AnswerLogin("Client Update: " + server_.Url(c.path));
        RunSession();
        const std::string failed = kConnecting + kOk + kClientLine + kError;
        if (c.folderInTheWay) {
            EXPECT_TRUE(Status().starts_with(failed + "Cannot write new_zem.exe")) << Status();
        } else {
            EXPECT_EQ(Status(), failed);
        }
        EXPECT_EQ(Boxes(), std::vector<Box>{c.box});
        EXPECT_TRUE(restarts_.empty());
        EXPECT_EQ(platform::PathExists(kNewClientName), c.folderInTheWay);
        EXPECT_FALSE(card_.Exists(kClientStagingPath));
    }
}

}  // namespace
}  // namespace zem::update::test
