// The per-file percentage a download reports, and the client download's kilobyte counter.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "app/progress_board.h"
#include "app/window_messages.h"
#include "update/card_files/file_progress.h"
#include "update/self_update/download.h"

namespace zem::update {
namespace {

// A window that handles every post at once and remembers each with the percentage the board
// held at that moment.
class RecordingWindow : public platform::WindowChannel {
  public:
    struct Post {
        unsigned message;
        std::uint32_t percent;
        bool flagged;  // its kind's flag was raised: no other post was on its way
    };
    void Post(unsigned message, platform::WParam, platform::LParam) override {
        app::ProgressBoard& board = app::GetProgressBoard();
        app::PostedFlag& flag =
            message == app::WM_FILE_PROGRESS ? board.fileHandOff : board.statusHandOff;
        posts.push_back({message, board.filePercent, flag.IsRaised()});
        flag.Clear();
    }
    void ShowItem(int, bool) override {}
    void EnableItem(int, bool) override {}
    std::vector<struct Post> posts;
};

class FileProgressTest : public ::testing::Test {
  protected:
    FileProgressTest() { job_.hWnd = platform::WindowHandle(window_); }
    ~FileProgressTest() override {
        board_.fileSize = 0;
        board_.filePercent = 0;
    }
    std::vector<std::uint32_t> Percents() const {
        std::vector<std::uint32_t> percents;
        for (const auto& post : window_->posts) {
            EXPECT_EQ(post.message, app::WM_FILE_PROGRESS);
            EXPECT_TRUE(post.flagged);
            percents.push_back(post.percent);
        }
        return percents;
    }

    std::shared_ptr<RecordingWindow> window_ = std::make_shared<RecordingWindow>();
    app::WorkerJob job_;
    app::ProgressBoard& board_ = app::GetProgressBoard();
};

TEST_F(FileProgressTest, PostedOnlyWhenThePercentageGrowsAndNeverPastTheWhole) {
    board_.fileSize = 100;
    board_.filePercent = 0;
    for (std::int64_t now : {0, 1, 1, 49, 50, 50, 100, 101, 102}) {
        EXPECT_EQ(OnFileProgress(job_, 102, now, 0, 0), 0);
    }
    EXPECT_EQ(Percents(), (std::vector<std::uint32_t>{1, 49, 50, 100}));
}

// The prefix makes a 126-byte file's reply 128 bytes: still 100 %, and a reply far larger
// than its record does not overflow.
TEST_F(FileProgressTest, SmallFilesAndHugeRepliesStopAtOneHundred) {
    board_.fileSize = 126;
    board_.filePercent = 0;
    OnFileProgress(job_, 128, 128, 0, 0);
    board_.filePercent = 0;
    OnFileProgress(job_, 0, std::int64_t{1} << 40, 0, 0);
    EXPECT_EQ(Percents(), (std::vector<std::uint32_t>{100, 100}));
}

TEST_F(FileProgressTest, NothingWhileNoFileIsInTransfer) {
    board_.fileSize = 0;  // the closing notice
    board_.filePercent = 0;
    OnFileProgress(job_, 10, 10, 0, 0);
    EXPECT_TRUE(window_->posts.empty());
}

TEST_F(FileProgressTest, ClientProgressCountsKilobytes) {
    EXPECT_EQ(OnClientProgress(job_, 3 * 1024 * 1024 + 1023, 2047, 0, 0), 0);
    ASSERT_EQ(window_->posts.size(), 1u);
    EXPECT_EQ(window_->posts[0].message, app::WM_STATUS_UPDATE);
    EXPECT_TRUE(window_->posts[0].flagged);
    EXPECT_EQ(board_.counterTotal, 3072);
    EXPECT_EQ(board_.counterPos, 1);
}

}  // namespace
}  // namespace zem::update
