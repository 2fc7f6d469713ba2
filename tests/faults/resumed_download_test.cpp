// A card file's transfer that ends early, then goes on: in the same run, in the next one, or
// from the start again when the answer to the range request is not exactly the rest or the
// whole file's digest disagrees. Real worker, libcurl and loopback server; the card's files
// are checked whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_flow_fixture.h"
#include "update/card_files/kept_bytes.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

using zem::test::Reply;

// Where the first transfer of the big file is cut, in bytes of the answer ("BF" included).
constexpr std::size_t kCutAt = 300 * 1024;
const std::string kRest = "bytes=" + std::to_string(kCutAt) + "-";

class ResumedDownloadTest : public FaultFlowTest {
  protected:
    std::string BigAnswer() const { return "BF" + File(kBig).content; }
    Reply Cut() const { return {.body = BigAnswer(), .cutAfter = kCutAt}; }
    std::string ContentRange(std::size_t start, std::size_t total) const {
        return "bytes " + std::to_string(start) + "-" + std::to_string(total - 1) + "/" +
               std::to_string(total);
    }
    // The Range headers of the requests for the big file, in order.
    std::vector<std::string> BigRanges() const {
        std::vector<std::string> ranges;
        const auto bodies = GetRequests();
        const auto all = GetRanges();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (bodies[i] == "f=" + std::to_string(kBig)) ranges.push_back(all[i]);
        }
        return ranges;
    }
    // A run that fails at the big file after every retry, keeping its first kCutAt bytes.
    void FailWithPartial() {
        ServeFirst(kBig, {Cut(), Cut(), Cut(), Cut()});
        RunSession({.logsOnCard = true});
        ASSERT_EQ(Boxes(), (std::vector<Box>{{"Download cannot be completed (1)", 0}, kFailedBox}));
        ASSERT_EQ(card_.Read(kPartialPath), File(kBig).content.substr(0, kCutAt - 2));
    }
    void ExpectNoPartial() const {
        EXPECT_FALSE(card_.Exists(kPartialPath));
        EXPECT_FALSE(card_.Exists(kPartialRecordPath));
        EXPECT_FALSE(card_.Exists(kStagingPath));
    }
};

TEST_F(ResumedDownloadTest, ACutRetriedInTheSameRunFetchesOnlyTheRestAndShowsNoFailure) {
    ServeFirst(kBig, {Cut()});
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(BigRanges(), (std::vector<std::string>{"", kRest}));
    EXPECT_NE(Status().find(Downloaded(File(kBig).name, File(kBig).content.size())),
              std::string::npos);
    EXPECT_EQ(Status().find("Error"), std::string::npos);
    ExpectCard(UpToDateCard());
}

TEST_F(ResumedDownloadTest, TheNextRunGoesOnFromTheKeptBytes) {
    FailWithPartial();
    ExpectNextRunRecovers();
    EXPECT_EQ(BigRanges(), std::vector<std::string>{kRest});
    ExpectNoPartial();
}

TEST_F(ResumedDownloadTest, AChangedRecordDiscardsTheKeptBytes) {
    FailWithPartial();
    struct Case {
        const char* name;
        std::string content;
    };
    std::string sameSize = File(kBig).content;
    sameSize[10] ^= 0x5a;  // another digest, the same size
    for (const Case& c : {Case{"digest", sameSize}, Case{"size", sameSize + "longer"}}) {
        SCOPED_TRACE(c.name);
        std::vector<ServedFile> files = Files();
        files[kBig].content = c.content;
        AnswerWithList(files);
        RunSession({.logsOnCard = true});
        EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
        EXPECT_EQ(BigRanges(), std::vector<std::string>{""});
        EXPECT_EQ(card_.Read("Data/big.bin"), c.content);
        ExpectNoPartial();
        // The next case starts from kept bytes of the list's file again.
        AnswerWithList(Files());
        FailWithPartial();
    }
}

// Every answer to the range request that is not exactly the rest is taken as a whole reply:
// here each carries the whole file, which must reach the card as it is.
TEST_F(ResumedDownloadTest, AnAnswerThatIsNotTheRestStartsOver) {
    const std::size_t total = BigAnswer().size();
    struct Case {
        const char* name;
        Reply reply;
    };
    for (const Case& c : {
             Case{"200", {.body = BigAnswer()}},
             Case{"206 from the start",
                  {.status = 206,
                  .body = BigAnswer(),
                  .headers = {{"Content-Range", ContentRange(0, total)}}}},
             Case{"206 with another total",
                  {.status = 206,
                  .body = BigAnswer(),
                  .headers = {{"Content-Range", ContentRange(kCutAt, total + 1)}}}},
             Case{"206 one byte early",
                  {.status = 206,
                  .body = BigAnswer(),
                  .headers = {{"Content-Range", ContentRange(kCutAt - 1, total)}}}},
             Case{"206 without a range", {.status = 206, .body = BigAnswer()}},
         }) {
        SCOPED_TRACE(c.name);
        // The big file is missing again; the rest of the card stays as the last case left it.
        std::filesystem::remove(card_.Root() / "Data" / "big.bin");
        ServeFirst(kBig, {Cut(), c.reply});
        RunSession({.logsOnCard = true});
        EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
        // Appending would have broken the digest and cost a third request.
        EXPECT_EQ(BigRanges(), (std::vector<std::string>{"", kRest}));
        ExpectCard(UpToDateCard());
        ExpectNoPartial();
    }
}

TEST_F(ResumedDownloadTest, AResumedFileWhoseDigestFailsIsFetchedOnceMoreFromTheStart) {
    FailWithPartial();
    std::string kept = card_.Read(kPartialPath);
    kept[100] ^= 0x01;
    card_.Write(kPartialPath, kept);
    ExpectNextRunRecovers();
    EXPECT_EQ(BigRanges(), (std::vector<std::string>{kRest, ""}));
    ExpectNoPartial();
}

TEST_F(ResumedDownloadTest, AResumedFileThatFailsItsDigestAgainIsNeverInstalled) {
    std::string wrongTail = BigAnswer().substr(kCutAt);
    wrongTail[0] ^= 0x01;
    const Reply wrongRest{.status = 206,
                          .body = wrongTail,
                          .headers = {{"Content-Range", ContentRange(kCutAt, BigAnswer().size())}}};
    // Cut, a wrong rest, the fetch from the start cut again, and a wrong rest again.
    ServeFirst(kBig, {Cut(), wrongRest, Cut(), wrongRest});
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Download cannot be completed (1)", 0}, kFailedBox}));
    EXPECT_EQ(BigRanges(), (std::vector<std::string>{"", kRest, "", kRest}));
    ExpectCard(CardAfterFailureAt(kBig));
    ExpectNextRunRecovers();
}

}  // namespace
}  // namespace zem::update::test
