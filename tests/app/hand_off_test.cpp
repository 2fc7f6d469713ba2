// The worker-to-window hand-over under load; run it with the tsan preset as well.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/append_status.h"
#include "app/progress_board.h"
#include "tests/app/main_window_fixture.h"

namespace zem::app::test {
namespace {

using namespace std::chrono_literals;

using namespace res;

TEST_F(MainWindowTest, ManyHandOffsLeaveTheWindowShowingExactlyTheBoard) {
    constexpr int kFiles = 400;
    ProgressBoard& board = GetProgressBoard();
    MainWindowJobs jobs = Jobs();
    jobs.runUpdate = [&board](WorkerJob& job) {
        board.counterUnit = "Files";
        board.counterPos = 0;
        board.counterTotal = kFiles;
        board.statusText = "Connecting to server...";
        AppendStatus(job, " OK\r\n\r\n");
        for (int i = 1; i <= kFiles; ++i) {
            board.fileName = "file" + std::to_string(i) + ".bin";
            board.fileSize = 1000;
            for (std::uint32_t percent : {10u, 60u, 100u}) {
                board.filePercent = percent;
                PostCoalesced(job.hWnd, board.fileHandOff, WM_FILE_PROGRESS);
            }
            // A progress callback's post, straight to the window.
            board.counterPos = i;
            job.hWnd.Post(WM_STATUS_UPDATE);
            AppendStatus(job, "Downloading file: " + std::to_string(i) + "\r\n");
        }
        return 0u;
    };
    CPlovikDlg dialog(std::move(jobs));
    auto window = harness_.Open(dialog);
    ASSERT_TRUE(window.Click(IDC_START_UPDATE));
    ASSERT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_START_UPDATE); },
                                   std::chrono::seconds(60)));
    EXPECT_EQ(board.statusText.str(), window.Text(IDC_STATUS));
    EXPECT_EQ("Downloading file: 400\r\n",
              board.statusText.str().substr(board.statusText.size() - 23));
    EXPECT_EQ("400/400 Files", window.Text(IDC_COUNTER_TEXT));
    EXPECT_EQ("file400.bin - 100% (1000 B)", window.Text(IDC_FILE_TEXT));
    EXPECT_FALSE(board.statusHandOff.IsRaised());
    EXPECT_FALSE(board.fileHandOff.IsRaised());
}

// The worker queues its lines and goes on while the window thread is busy; one post of each
// kind carries everything, and the box then reads every line in order.
TEST_F(MainWindowTest, TheWorkerGoesOnWhileTheWindowIsBusyAndOnePostCarriesItAll) {
    ProgressBoard& board = GetProgressBoard();
    std::atomic<bool> queued{false};
    std::string expected;
    for (int i = 0; i < 500; ++i) expected += "line " + std::to_string(i) + "\r\n";
    MainWindowJobs jobs = Jobs();
    jobs.runUpdate = [&](WorkerJob& job) {
        board.statusText = "";
        for (int i = 0; i < 500; ++i) {
            AppendStatus(job, "line " + std::to_string(i) + "\r\n");
            board.fileName = "f" + std::to_string(i);
            board.fileSize = 0;
            PostCoalesced(job.hWnd, board.fileHandOff, WM_FILE_PROGRESS);
        }
        queued = true;
        return 0u;
    };
    CPlovikDlg dialog(std::move(jobs));
    auto window = harness_.Open(dialog);
    ASSERT_TRUE(window.Click(IDC_START_UPDATE));
    for (int i = 0; i < 1000 && !queued; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(queued) << "the worker waited for the window";
    EXPECT_EQ(2u, harness_.Pending());  // one WM_STATUS_UPDATE, one WM_FILE_PROGRESS
    ASSERT_TRUE(harness_.PumpUntil([&] { return window.Enabled(IDC_START_UPDATE); }));
    EXPECT_EQ(expected, window.Text(IDC_STATUS));
    EXPECT_EQ("f499", window.Text(IDC_FILE_TEXT));
}

// Before a message box the worker waits until the window has taken every queued line.
TEST_F(MainWindowTest, QueuedLinesReachTheWindowBeforeTheWorkerGoesOnToABox) {
    std::atomic<bool> shown{false};
    MainWindowJobs jobs = Jobs();
    jobs.runUpdate = [&](WorkerJob& job) {
        GetProgressBoard().statusText = "Connecting to server...";
        AppendStatus(job, " Error\r\n\r\n");
        ShowQueuedStatus();
        shown = true;
        return 0u;
    };
    CPlovikDlg dialog(std::move(jobs));
    auto window = harness_.Open(dialog);
    ASSERT_TRUE(window.Click(IDC_START_UPDATE));
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(shown) << "went on before the window had the lines";
    ASSERT_TRUE(harness_.PumpUntil([&] { return shown.load(); }));
    EXPECT_EQ("Connecting to server... Error\r\n\r\n", window.Text(IDC_STATUS));
}

TEST(HandOffTest, WithoutAWindowNobodyWaits) {
    WorkerJob job;  // no window
    std::thread worker([&] {
        AppendStatus(job, "nobody reads this\r\n");
        ShowQueuedStatus();
    });
    worker.join();
    EXPECT_FALSE(GetProgressBoard().statusHandOff.IsRaised());
}

}  // namespace
}  // namespace zem::app::test
