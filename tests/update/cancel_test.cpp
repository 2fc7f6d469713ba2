// Cancel while an update runs, with the real worker and libcurl against a server on loopback:
// a service that accepts the login and never answers, and a large file in the middle of its
// download. The job ends at once, asks nothing more, leaves no staging file and keeps what
// the card had (and the bytes received, for the next run to go on from).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "program/program_jobs.h"
#include "res/control_ids.h"
#include "tests/support/environment.h"
#include "tests/update/update_flow_fixture.h"
#include "update/card_files/stage_and_install.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

using namespace std::chrono_literals;

class CancelTest : public UpdateFlowTest {
  protected:
    CancelTest() { server_.Route("/script/logupload.php", zem::test::Reply{.body = "OK"}); }

    // Starts an update in the window and returns once `requests` requests have arrived.
    void Start(std::size_t requests) {
        dialog_ = std::make_unique<app::CPlovikDlg>(program::ProgramJobs());
        window_.emplace(harness_.Open(*dialog_));
        ASSERT_TRUE(window_->Type(res::IDC_SERIAL, "SN1001"));
        ASSERT_TRUE(window_->Type(res::IDC_PASSWORD, "pw42"));
        ASSERT_TRUE(window_->Click(res::IDC_START_UPDATE));
        ASSERT_TRUE(harness_.PumpUntil([&] { return server_.Requests().size() >= requests; }, 10s));
    }
    // Cancels and returns how long the window took to be idle again.
    std::chrono::milliseconds CancelAndWait() {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(window_->Click(res::IDC_EXIT));
        EXPECT_TRUE(
            harness_.PumpUntil([&] { return window_->Enabled(res::IDC_START_UPDATE); }, 20s));
        harness_.PumpPending();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }
    void ExpectNoStagingFile() const {
        EXPECT_FALSE(card_.Exists(kStagingPath));
        for (unsigned slot = 1; slot <= kMaxTransfers; ++slot)
            EXPECT_FALSE(card_.Exists(TransferStagingPath(slot))) << slot;
    }
};

TEST_F(CancelTest, ALoginThatIsNeverAnsweredEndsAtOnce) {
    AnswerLogin(zem::test::Reply{.body = "L", .delay = 60s});
    Start(1);
    EXPECT_LT(CancelAndWait(), 5s);
    EXPECT_TRUE(Boxes().empty());  // not "Cannot connect to server"
    const std::string status = Status();
    EXPECT_TRUE(status.starts_with("Connecting to server...")) << status;
    EXPECT_NE(status.find("Cancelled."), std::string::npos) << status;
    EXPECT_FALSE(window_->Ended());
}

TEST_F(CancelTest, ALargeDownloadStopsWithTheCardWholeAndItsBytesKept) {
    zem::test::ScopedEnvironment oneTransfer("ZEM_TRANSFERS", "1");
    const ServedFile small{"Data\\small.txt", "small file"};
    const ServedFile large{"Data\\large.bin", std::string(3 << 20, 'L')};
    card_.Write("ver.dat", "previous record");
    card_.Write("Data/large.bin", "old large");
    AnswerWithList({small, large});
    // Half of it arrives, then nothing more for a minute.
    ServeInstead(
        1, zem::test::Reply{
               .body = "BF" + large.content, .stallAfter = std::size_t{3 << 19}, .stallFor = 60s});
    Start(4);  // login, manifest, logs, the small file...
    ASSERT_TRUE(harness_.PumpUntil(
        [&] {
            for (const auto& request : server_.Requests())
                if (request.body == "f=1") return true;
            return false;
        },
        10s));
    std::this_thread::sleep_for(300ms);  // some of the large file is on its way
    EXPECT_LT(CancelAndWait(), 5s);

    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(card_.Read("Data/small.txt"), small.content);  // installed before the cancel
    EXPECT_EQ(card_.Read("Data/large.bin"), "old large");    // never half-written
    EXPECT_EQ(card_.Read("ver.dat"), "previous record");
    ExpectNoStagingFile();
    ASSERT_TRUE(card_.Exists(kPartialPath));  // the bytes received, for the next run
    EXPECT_GT(card_.Read(kPartialPath).size(), 0u);
    EXPECT_NE(Status().find("Cancelled."), std::string::npos) << Status();

    // The next run goes on from the kept bytes and completes.
    {
        std::lock_guard lock(mutex_);
        instead_.clear();
    }
    RunSession();
    EXPECT_EQ(card_.Read("Data/large.bin"), large.content);
    const std::vector<std::string> ranges = GetRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_TRUE(ranges.front().starts_with("bytes=")) << ranges.front();
    ExpectNoStagingFile();
}

}  // namespace
}  // namespace zem::update::test
