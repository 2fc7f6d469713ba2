// The worker-to-window hand-off under load; run it with the tsan preset as well.
#include <gtest/gtest.h>

#include "app/append_status.h"
#include "app/progress_board.h"
#include "tests/app/main_window_fixture.h"

namespace zem::app::test {
namespace {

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
                PostWithHandOff(job.hWnd, board.fileHandOff, WM_FILE_PROGRESS);
            }
            // A progress callback's post, without a hand-off.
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

TEST(HandOffTest, WithoutAWindowNobodyWaits) {
    WorkerJob job;  // no window
    std::thread worker([&] { AppendStatus(job, ""); });
    worker.join();
    EXPECT_FALSE(GetProgressBoard().statusHandOff.IsRaised());
}

}  // namespace
}  // namespace zem::app::test
