// The service failing at each step of an update: the login, a file, the closing notice and a
// log upload, each cut off, stalled, answered with an error status, a redirect, nothing, or
// more than its bound. Each case checks what the user is told and the card file by file, then
// the next run must bring the card up to date.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "net/http_session.h"
#include "tests/faults/fault_flow_fixture.h"
#include "update/card_files/kept_bytes.h"
#include "update/card_files/stage_and_install.h"
#include "update/list/file_list.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

using namespace std::chrono_literals;
using zem::test::Reply;

const std::string kConnecting = "Connecting to server...";
const std::string kError = " Error\r\n\r\n";
const Box kCannotConnect{"Cannot connect to server", 0};
const Box kInvalid{"Invalid Response from server", 0};
const Box kInvalidWarning{"Invalid Response from server", platform::kMbIconWarning};
const Box kUpToDateBox{"Your software is up to date.\r\nNo update is required at this time.",
                       platform::kMbIconInformation};

// A stall the session gives up on: the test shortens the stall period to one second.
constexpr auto kStall = 20s;
const net::TransferLimits kShortStall{.stallBytesPerSecond = 100, .stallSeconds = 1};

struct ReplyFault {
    const char* name;
    Reply reply;
    std::vector<Box> boxes;
    std::string statusTail;  // after the step's own lines
    bool stalls = false;
};

void PrintTo(const ReplyFault& fault, std::ostream* out) {
    *out << fault.name;
}

std::string CaseName(const ::testing::TestParamInfo<ReplyFault>& info) {
    return info.param.name;
}

class ReplyFaultTest : public FaultFlowTest, public ::testing::WithParamInterface<ReplyFault> {
  protected:
    void SetUp() override {
        if (GetParam().stalls) net::SetDefaultTransferLimits(kShortStall);
    }
    void TearDown() override { net::SetDefaultTransferLimits({}); }

    std::string ListAnswer() const {
        std::vector<UpdateFileRecord> records;
        for (const auto& file : Files()) records.push_back(RecordFor(file));
        return EncodeFileListAnswer(records);
    }
    // Every card file in its old state, logs included.
    void ExpectUntouchedCard() {
        ExpectCard(OldCard());
        EXPECT_EQ(LogsOnCard().size(), 2u);
        EXPECT_TRUE(StoredLogs().empty());
    }
};

// --- the login --------------------------------------------------------------------------

class LoginFaultTest : public ReplyFaultTest {};

TEST_P(LoginFaultTest, NothingOnTheCardChangesAndNoLogGoesUp) {
    Reply reply = GetParam().reply;
    if (reply.body == "list") reply.body = ListAnswer();
    AnswerLogin(reply);
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), GetParam().boxes);
    EXPECT_EQ(Status(), kConnecting + GetParam().statusTail);
    EXPECT_EQ(RequestPaths(), std::vector<std::string>{"/script/update.php"});
    ExpectUntouchedCard();
    ExpectNextRunRecovers();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoginFaultTest,
    ::testing::Values(
        ReplyFault{"CutMidList", {.body = "list", .cutAfter = 1000}, {kCannotConnect}, kError},
        ReplyFault{"HeadersOnly", {.body = "list", .cutAfter = 0}, {kCannotConnect}, kError},
        ReplyFault{"Stalled",
                   {.body = "list", .stallAfter = 300, .stallFor = kStall},
                   {kCannotConnect},
                   kError,
                   true},
        ReplyFault{"Status500",
                   {.status = 500, .body = "<html>Internal Server Error</html>"},
                   {kInvalidWarning},
                   " OK\r\n\r\n" + kError},
        ReplyFault{"Status404",
                   {.status = 404, .body = "Not Found"},
                   {kInvalidWarning},
                   " OK\r\n\r\n" + kError},
        ReplyFault{"Redirect",
                   {.status = 302, .body = "", .headers = {{"Location", "/script/update2.php"}}},
                   {kInvalid},
                   kError},
        ReplyFault{"Empty", {.body = ""}, {kInvalid}, kError},
        ReplyFault{"LargerThanTheLongestList",
                   Reply::Stream(kFileListMaximumBytes + 1, zem::test::PatternBytes),
                   {kCannotConnect},
                   kError}),
    CaseName);

// --- one file -----------------------------------------------------------------------------

class FileFaultTest : public ReplyFaultTest {};

// The big file fails; the stale file before it is already in place, nothing after it is
// looked at, and ver.dat keeps the old record.
TEST_P(FileFaultTest, EarlierFilesStayAndTheFailedOneKeepsItsOldState) {
    const ServedFile& big = File(kBig);
    Reply reply = GetParam().reply;
    if (reply.body == "file") reply.body = "BF" + big.content;
    ServeInstead(kBig, reply);
    server_.Route("/script/elsewhere.php", Reply{.body = "BF" + big.content});
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), GetParam().boxes);
    EXPECT_EQ(Status(), kLoggedIn + Downloaded(File(kModels).name, File(kModels).content.size()) +
                            "Downloading file: " + big.name + "\r\n " + GetParam().statusTail);
    // A transfer that ends early is retried, from what arrived when anything did; what the
    // last one received stays with its record for the next run.
    const std::optional<std::size_t> ended = reply.cutAfter ? reply.cutAfter : reply.stallAfter;
    std::vector<std::string> requests{"f=1", "f=2"};
    std::vector<std::string> ranges{"", ""};
    CardFiles card = CardAfterFailureAt(kBig);
    if (ended) {
        requests.insert(requests.end(), 3, "f=2");
        const std::string range = *ended > 0 ? "bytes=" + std::to_string(*ended) + "-" : "";
        ranges.insert(ranges.end(), 3, range);
    }
    if (ended && *ended > 0) {
        card[kPartialPath] = big.content.substr(0, *ended - 2);
        card[kPartialRecordPath] = DescribePartial(RecordFor(big), nullptr);
    }
    requests.push_back("f=-1");
    ranges.push_back("");
    EXPECT_EQ(GetRequests(kBig), requests);
    EXPECT_EQ(GetRanges(kBig), ranges);
    ExpectCard(card);
    EXPECT_TRUE(LogsOnCard().empty());
    ExpectNextRunRecovers();
    for (const auto& path : RequestPaths()) EXPECT_NE(path, "/script/elsewhere.php");
}

const std::vector<Box> Failed(const char* text) {
    return {{text, 0}, kFailedBox};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileFaultTest,
    ::testing::Values(
        ReplyFault{"CutMidFile",
                   {.body = "file", .cutAfter = 400 * 1024},
                   Failed("Download cannot be completed (1)"),
                   ""},
        ReplyFault{"HeadersOnly",
                   {.body = "file", .cutAfter = 0},
                   Failed("Download cannot be completed (1)"),
                   ""},
        ReplyFault{"Stalled",
                   {.body = "file", .stallAfter = 200 * 1024, .stallFor = kStall},
                   Failed("Download cannot be completed (1)"),
                   "",
                   true},
        ReplyFault{"Status500",
                   {.status = 500, .body = "Internal Server Error"},
                   Failed("Download cannot be completed (3)"),
                   " * 19 bytes:" + kError},
        ReplyFault{"Status404",
                   {.status = 404, .body = "Error: no such file"},
                   Failed("Download cannot be completed (3)"),
                   " * 17 bytes:" + kError},
        ReplyFault{"RedirectNotFollowed",
                   {.status = 302, .body = "", .headers = {{"Location", "/script/elsewhere.php"}}},
                   Failed("Download cannot be completed (2)"),
                   ""},
        ReplyFault{"Empty", {.body = ""}, Failed("Download cannot be completed (2)"), ""},
        ReplyFault{"LargerThanTheLargestFile",
                   Reply::Stream((1 << 20) + 3, zem::test::PatternBytes),
                   Failed("Download cannot be completed (2)"), ""}),
    CaseName);

// --- the closing notice -------------------------------------------------------------------

class NoticeFaultTest : public ReplyFaultTest {};

// Nobody reads the closing notice's reply: the update is complete whatever it is.
TEST_P(NoticeFaultTest, UpdateCompletesAllTheSame) {
    ServeInstead(-1, GetParam().reply);
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), GetParam().boxes);
    ExpectCard(UpToDateCard());
    ExpectNextRunRecovers(kUpToDateBox);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoticeFaultTest,
    ::testing::Values(
        ReplyFault{"Cut", {.body = std::string(100, 'x'), .cutAfter = 10}, {kCompleteBox}, ""},
        ReplyFault{"Stalled",
                   {.body = std::string(100, 'x'), .stallAfter = 0, .stallFor = kStall},
                   {kCompleteBox},
                   "",
                   true},
        ReplyFault{"Status500", {.status = 500, .body = "Error"}, {kCompleteBox}, ""},
        ReplyFault{"LargerThanItsBound",
                   Reply::Stream(kNoticeReplyLimit + 1, zem::test::PatternBytes),
                   {kCompleteBox},
                   ""}),
    CaseName);

// --- a log upload -------------------------------------------------------------------------

class LogUploadFaultTest : public ReplyFaultTest {};

// The log the service did not take stays on the card and goes up with the next update; the
// update itself goes on as if nothing happened.
TEST_P(LogUploadFaultTest, LogStaysOnTheCardAndTheUpdateGoesOn) {
    FailLogUpload("scan-001.log", GetParam().reply);
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), GetParam().boxes);
    ExpectCard(UpToDateCard());
    const auto logs = LogsOnCard();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "scan-001.log"), logs.end());
    EXPECT_EQ(StoredLogs().count("scan-001.log"), 0u);
    EXPECT_TRUE(card_.Exists("logs"));
    ExpectNextRunRecovers(kUpToDateBox);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LogUploadFaultTest,
    ::testing::Values(
        ReplyFault{"CutMidReply", {.body = "OK, stored", .cutAfter = 2}, {kCompleteBox}, ""},
        ReplyFault{"HeadersOnly", {.body = "OK", .cutAfter = 0}, {kCompleteBox}, ""},
        ReplyFault{"Stalled",
                   {.body = "OK", .stallAfter = 0, .stallFor = kStall},
                   {kCompleteBox},
                   "",
                   true},
        ReplyFault{"Status500", {.status = 500, .body = "Error: disk full"}, {kCompleteBox}, ""},
        ReplyFault{"Status404", {.status = 404, .body = "Not Found"}, {kCompleteBox}, ""},
        ReplyFault{"Redirect",
                   {.status = 302, .body = "", .headers = {{"Location", "/script/logupload2.php"}}},
                   {kCompleteBox},
                   ""},
        ReplyFault{"LargerThanItsBound",
                   Reply::Stream(kFileListMaximumBytes + 1, zem::test::PatternBytes),
                   {kCompleteBox},
                   ""}),
    CaseName);

}  // namespace
}  // namespace zem::update::test
