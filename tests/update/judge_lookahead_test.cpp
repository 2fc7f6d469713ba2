// Judging the coming card files on helper threads: the same answers as judging each record in
// turn, whatever the number of helpers, and a file written during the run judged anew.
#include "update/card_files/judge_lookahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/update/record_bytes.h"
#include "update/card_files/judge.h"

namespace zem::update {
namespace {

using test::MakeRecord;

UpdateFileRecord Describing(const std::string& name, std::string_view content) {
    UpdateFileRecord record = MakeRecord(name, static_cast<std::uint32_t>(content.size()));
    record.versionCheck = 0;
    test::Md5Into(content, record.digest);
    return record;
}

std::string Content(int i) {
    return "contents of file " + std::to_string(i);
}

class CardFileLookaheadTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    // `count` records over a card where every file is in one of five states.
    void MakeMixedCard(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "D" + std::to_string(i % 7) + "\\f" + std::to_string(i);
            const std::string path = "D" + std::to_string(i % 7) + "/f" + std::to_string(i);
            records_.push_back(Describing(name, Content(i)));
            switch (i % 5) {
                case 0:
                case 1:
                    card_.Write(path, Content(i));  // current
                    break;
                case 2:
                    break;  // missing
                case 3:
                    card_.Write(path, Content(i) + "+");  // other size
                    break;
                case 4:
                    card_.Write(path, "X" + Content(i).substr(1));  // other digest
                    break;
            }
        }
    }

    zem::test::CardSandbox card_;
    std::vector<UpdateFileRecord> records_;
    VerDatIndex verDat_;
};

TEST_F(CardFileLookaheadTest, GivesTheJudgementOfEachRecordWhateverTheHelpers) {
    MakeMixedCard(1000);  // many chunks, more than the helpers may run ahead
    for (unsigned helpers : {0u, 1u, 3u}) {
        SCOPED_TRACE(helpers);
        CardFileLookahead lookahead(records_, verDat_, helpers);
        int current = 0;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            const std::optional<digest::Digest> verdict = lookahead.Take(i);
            ASSERT_EQ(verdict, JudgeCardFile(records_[i], verDat_)) << i;
            current += verdict.has_value();
        }
        EXPECT_EQ(current, 400);
    }
}

TEST_F(CardFileLookaheadTest, AFileWrittenAfterItWasReadAheadIsJudgedAgain) {
    for (int i = 0; i < 300; ++i) {
        records_.push_back(Describing("f" + std::to_string(i), Content(i)));
        card_.Write("f" + std::to_string(i), i == 200 ? "old" : Content(i));
    }
    std::atomic<bool> readAhead{false};
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
        if (op == platform::FileOp::Open && path.ends_with("f200")) readAhead = true;
        return false;
    });
    CardFileLookahead lookahead(records_, verDat_, 2);
    EXPECT_TRUE(lookahead.Take(0));
    ASSERT_TRUE(zem::test::WaitFor([&] { return readAhead.load(); }));
    // As a download earlier in the list would. Under Windows the write fails while the helper
    // still holds the file open, so it is tried until it holds.
    ASSERT_TRUE(zem::test::WaitFor([&] {
        card_.Write("f200", Content(200));
        return card_.Read("f200") == Content(200);
    }));
    lookahead.CardChanged();
    for (std::size_t i = 1; i < records_.size(); ++i) {
        EXPECT_TRUE(lookahead.Take(i)) << i;
    }
}

// A loop that stops early does not wait while a helper reads a large file to its end.
TEST_F(CardFileLookaheadTest, AHelperStopsWithinOneReadOfALargeFile) {
    const std::string large((8 << 20) + 1, 'L');  // nine reads
    for (int i = 0; i < 300; ++i) {
        const std::string name = (i == 100 ? "large" : "small") + std::to_string(i);
        records_.push_back(Describing(name, i == 100 ? large : Content(i)));
        card_.Write(name, i == 100 ? large : Content(i));
    }
    std::atomic<bool> stopping{false};
    std::atomic<int> largeReads{0};
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
        if (op != platform::FileOp::Read || !path.ends_with("large100")) return false;
        // Holds the first read until the loop has surely stopped.
        if (largeReads.fetch_add(1) == 0) {
            zem::test::WaitFor([&] { return stopping.load(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    });
    {
        // Nothing is taken: the held read keeps the other helpers from the card meanwhile.
        CardFileLookahead lookahead(records_, verDat_, 3);
        ASSERT_TRUE(zem::test::WaitFor([&] { return largeReads.load() > 0; }));
        stopping = true;
    }
    EXPECT_EQ(largeReads.load(), 1);
}

}  // namespace
}  // namespace zem::update
