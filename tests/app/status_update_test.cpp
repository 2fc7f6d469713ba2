// What the workers hand over reaches the window: counter, per-file progress, status text.
#include <gtest/gtest.h>

#include "app/append_status.h"
#include "app/progress_board.h"
#include "tests/app/main_window_fixture.h"

namespace zem::app::test {
namespace {

using namespace res;

class StatusUpdateTest : public MainWindowTest {
  protected:
    StatusUpdateTest() : dialog_(Jobs()), window_(harness_.Open(dialog_)) {
        window_.Click(IDC_START_UPDATE);
        harness_.PumpUntil([&] { return updateJob_.Started(); });
    }
    // Runs `step` on the worker; the window has handled everything it posted.
    void OnWorker(const SteppedJob::Step& step) { ASSERT_TRUE(updateJob_.Run(harness_, step)); }

    ProgressBoard& board_ = GetProgressBoard();
    CPlovikDlg dialog_;
    platform::headless::OpenDialog window_;
};

TEST_F(StatusUpdateTest, CounterTextAndSixteenBitRange) {
    struct Case {
        std::int32_t pos;
        std::int32_t total;
        const char* unit;
        const char* text;
        std::pair<int, int> range;
        int barPos;
    };
    const Case cases[] = {
        {3, 10, "Files", "3/10 Files", {1, 10}, 3},
        {0, 0, "Files", "0/0 Files", {1, 0}, 0},
        {5, 70000, "Files", "5/70000 Files", {1, 70000 & 0xFFFF}, 5},
        {120, 65535, "KB", "120/65535 KB", {1, 65535}, 120},
    };
    for (const Case& c : cases) {
        OnWorker([&](WorkerJob& job) {
            board_.counterUnit = c.unit;
            board_.counterPos = c.pos;
            board_.counterTotal = c.total;
            job.hWnd.ShowItem(IDC_COUNTER_BAR, true);
            job.hWnd.ShowItem(IDC_COUNTER_TEXT, true);
            AppendStatus(job, "");
        });
        EXPECT_EQ(c.text, window_.Text(IDC_COUNTER_TEXT));
        EXPECT_EQ(c.range, window_.Range(IDC_COUNTER_BAR)) << c.text;
        EXPECT_EQ(c.barPos, window_.Pos(IDC_COUNTER_BAR)) << c.text;
        EXPECT_TRUE(window_.Visible(IDC_COUNTER_BAR));
        EXPECT_TRUE(window_.Visible(IDC_COUNTER_TEXT));
    }
}

TEST_F(StatusUpdateTest, PerFileTextWithAndWithoutSize) {
    OnWorker([&](WorkerJob& job) {
        board_.fileName = "update.bin";
        board_.fileSize = 954568;
        board_.filePercent = 45;
        PostCoalesced(job.hWnd, board_.fileHandOff, WM_FILE_PROGRESS);
    });
    EXPECT_EQ("update.bin - 45% (954568 B)", window_.Text(IDC_FILE_TEXT));
    EXPECT_EQ(45, window_.Pos(IDC_FILE_BAR));

    OnWorker([&](WorkerJob& job) {
        board_.fileName = "table.css";
        board_.fileSize = 0;
        board_.filePercent = 0;
        PostCoalesced(job.hWnd, board_.fileHandOff, WM_FILE_PROGRESS);
    });
    EXPECT_EQ("table.css", window_.Text(IDC_FILE_TEXT));
    EXPECT_EQ(0, window_.Pos(IDC_FILE_BAR));
    EXPECT_FALSE(board_.fileHandOff.IsRaised());
}

TEST_F(StatusUpdateTest, ProgressWithoutHandOffMovesTheCounterOnly) {
    OnWorker([&](WorkerJob& job) {
        board_.statusText = "Connecting to server...";
        board_.counterUnit = "KB";
        board_.counterPos = 0;
        board_.counterTotal = 0;
        AppendStatus(job, "");
    });
    OnWorker([&](WorkerJob& job) {
        board_.counterPos = 12;
        board_.counterTotal = 40;
        job.hWnd.Post(WM_STATUS_UPDATE);
    });
    harness_.PumpPending();
    EXPECT_EQ("12/40 KB", window_.Text(IDC_COUNTER_TEXT));
    EXPECT_EQ(12, window_.Pos(IDC_COUNTER_BAR));
    EXPECT_EQ("Connecting to server...", window_.Text(IDC_STATUS));
}

// The box must always read exactly statusText, whether the window appended or set it.
TEST_F(StatusUpdateTest, StatusBoxReadsExactlyTheStatusText) {
    auto append = [&](const std::string& text) {
        OnWorker([&](WorkerJob& job) { AppendStatus(job, text); });
        EXPECT_EQ(board_.statusText.str(), window_.Text(IDC_STATUS));
        EXPECT_EQ(board_.statusText.str(), dialog_.m_strStatus.str());
        EXPECT_TRUE(window_.CaretAtEnd(IDC_STATUS));
    };
    auto replace = [&](const std::string& text) {
        OnWorker([&](WorkerJob& job) {
            board_.statusText = text;
            AppendStatus(job, "");
        });
        EXPECT_EQ(text, window_.Text(IDC_STATUS));
    };

    replace("Connecting to server...");
    append(" OK\r\n\r\n");
    for (int i = 0; i < 50; ++i) append("Downloading file: f" + std::to_string(i) + "\r\n");
    append("");

    // The box is the program's record: the user cannot type into it (a second Enter after a
    // job once replaced the whole text).
    EXPECT_FALSE(window_.Type(IDC_STATUS, "typed by the user"));
    append(" * 100 bytes:");
    EXPECT_FALSE(window_.Modified(IDC_STATUS));
    append(" OK\r\n\r\n");

    // A job replaces the text with a longer one: nothing of the old text may survive.
    const std::size_t shown = board_.statusText.size();
    replace(std::string(shown + 10, 'x'));
    append("tail");
    replace("short");
    append(" OK\r\n\r\n");
}

TEST_F(StatusUpdateTest, StatusSetByTheWindowThreadIsReplacedByTheNextHandOff) {
    OnWorker([&](WorkerJob& job) {
        board_.statusText = "from the worker\r\n";
        AppendStatus(job, "");
    });
    // As the change-user-info command does on the window thread.
    dialog_.m_strStatus = "Connecting to server..";  // as long as it, but different
    dialog_.m_strStatus += "..";
    dialog_.UpdateData(false);
    EXPECT_EQ("Connecting to server....", window_.Text(IDC_STATUS));
    OnWorker([&](WorkerJob& job) { AppendStatus(job, "more\r\n"); });
    EXPECT_EQ("from the worker\r\nmore\r\n", window_.Text(IDC_STATUS));
}

TEST_F(StatusUpdateTest, WorkerDoneKeepsWhatTheJobShowed) {
    OnWorker([&](WorkerJob& job) {
        board_.statusText = "Update complete";
        board_.counterUnit = "Files";
        board_.counterPos = 2;
        board_.counterTotal = 2;
        AppendStatus(job, "");
        board_.fileName = "last.bin";
        board_.fileSize = 10;
        board_.filePercent = 100;
        PostCoalesced(job.hWnd, board_.fileHandOff, WM_FILE_PROGRESS);
    });
    updateJob_.Finish();
    ASSERT_TRUE(harness_.PumpUntil([&] { return window_.Enabled(IDC_START_UPDATE); }));
    EXPECT_EQ("Update complete", window_.Text(IDC_STATUS));
    EXPECT_EQ("2/2 Files", window_.Text(IDC_COUNTER_TEXT));
    EXPECT_EQ("last.bin - 100% (10 B)", window_.Text(IDC_FILE_TEXT));
}

}  // namespace
}  // namespace zem::app::test
