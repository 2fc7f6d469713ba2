// A changed file's assembly begun before its turn, as while its old copy is still judged: the
// real scan of a card file, a service on loopback answering the index and the ranges, and the
// staging file read back. Begun early it takes some ranges without moving the bar and goes on
// from there at the file's turn; dropped, it leaves no staging file; a copy that lacks no block
// (it may be current) is not begun at all.
#include "update/card_files/old_copy_assembly.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "digest/block_index.h"
#include "net/http_session.h"
#include "tests/support/sandbox.h"
#include "tests/support/session_settings.h"
#include "tests/support/test_server.h"
#include "tests/update/record_bytes.h"
#include "update/card_files/delta_download.h"
#include "update/card_files/stage_and_install.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

constexpr std::size_t kMapBytes = 300 * 1024;  // blocks of 1 KiB

class OldCopyAssemblyTest : public ::testing::Test {
  protected:
    // The service holds `map`; the card the old copy.
    void Serve(const std::string& map) {
        map_ = map;
        record_ = test::MakeRecord("map.bin", static_cast<std::uint32_t>(map.size()));
        test::Md5Into(map, record_.digest);
        digest::BlockIndexBuilder builder(map.size());
        ASSERT_TRUE(builder.Update(map.data(), map.size()));
        server_.Route("/script/blocks.php", zem::test::Reply{.body = *builder.Finish()});
        server_.Route("/script/get.php", [this](const zem::test::ReceivedRequest& request) {
            const std::string range = request.Header("Range");  // bytes=first-last of "BF"+map
            const std::size_t dash = range.find('-');
            const std::size_t first = std::stoull(range.substr(6, dash - 6));
            const std::size_t last = std::stoull(range.substr(dash + 1));
            const std::string body = "BF" + map_;
            return zem::test::Reply{
                .status = 206,
                .body = body.substr(first, last - first + 1),
                .headers = {{"Content-Range", "bytes " + std::to_string(first) + "-" +
                                                  std::to_string(last) + "/" +
                                                  std::to_string(body.size())}}};
        });
    }

    DeltaRequest Request(bool withProgress) {
        std::function<void(std::uint64_t)> progress;
        if (withProgress) progress = [this](std::uint64_t written) { shown_ = written; };
        return {.session = session_,
                .record = record_,
                .index = 0,
                .progress = progress,
                .sessionProgress = {},
                .beside = nullptr};
    }

    // The old copy on the card, the service's map changed in three places, and an assembly
    // begun before the file's turn that has taken `ranges` of its ranges.
    std::unique_ptr<OldCopyScan> BegunEarly(const std::string& old, int ranges) {
        Serve(ChangedInThreePlaces(old));
        card_.Write("map.bin", old);
        std::unique_ptr<OldCopyScan> scan = OldCopyScan::Begin(Request(false));
        if (!scan || !scan->BeginAssembly(Request(false))) return nullptr;
        int taken = 0;
        scan->TakeRangesWhile([&] { return taken++ < ranges; });
        return scan;
    }

    static std::string ChangedInThreePlaces(std::string map) {
        for (std::size_t at : {5000u, 100000u, 250000u}) map[at] = static_cast<char>(~map[at]);
        return map;
    }

    std::size_t RangeRequests() const {
        std::size_t count = 0;
        for (const auto& request : server_.Requests()) count += request.HasHeader("Range");
        return count;
    }

    zem::test::CardSandbox card_;
    zem::test::TestServer server_;
    net::HttpSession session_{zem::test::SessionsAt(server_.BaseUrl())};
    UpdateFileRecord record_{};
    std::string map_;
    std::uint64_t shown_ = 0;
};

TEST_F(OldCopyAssemblyTest, BegunEarlyItTakesSomeRangesAndGoesOnAtTheFilesTurn) {
    const std::string old = zem::test::RandomBytes(kMapBytes, 1);
    std::unique_ptr<OldCopyScan> scan = BegunEarly(old, 1);
    ASSERT_TRUE(scan);
    EXPECT_EQ(RangeRequests(), 1u);
    EXPECT_EQ(shown_, 0u);  // not the file's turn yet

    const std::optional<ReceivedReply> reply = AssembleFromOldCopy(Request(true), scan.get());
    ASSERT_TRUE(reply);
    EXPECT_EQ(RangeRequests(), 3u);  // none asked twice
    EXPECT_EQ(shown_, map_.size());
    EXPECT_EQ(card_.Read(kStagingPath), map_);
    ASSERT_TRUE(reply->digest);
    EXPECT_TRUE(std::equal(reply->digest->begin(), reply->digest->end(), record_.digest));
    scan.reset();
    EXPECT_EQ(card_.Read(kStagingPath), map_);  // completed: it stays for the install
}

TEST_F(OldCopyAssemblyTest, DroppedItLeavesNoStagingFile) {
    const std::string old = zem::test::RandomBytes(kMapBytes, 1);
    std::unique_ptr<OldCopyScan> scan = BegunEarly(old, 2);
    ASSERT_TRUE(scan);
    EXPECT_TRUE(card_.Exists(kStagingPath));
    scan.reset();
    EXPECT_FALSE(card_.Exists(kStagingPath));
    EXPECT_EQ(card_.Read("map.bin"), old);
}

// A copy the index finds whole may be current: nothing is begun before its judgement.
TEST_F(OldCopyAssemblyTest, ACopyThatLacksNoBlockIsNotBegunEarly) {
    const std::string map = zem::test::RandomBytes(kMapBytes, 1);
    Serve(map);
    card_.Write("map.bin", map);
    std::unique_ptr<OldCopyScan> scan = OldCopyScan::Begin(Request(false));
    ASSERT_TRUE(scan);
    EXPECT_FALSE(scan->BeginAssembly(Request(false)));
    EXPECT_FALSE(card_.Exists(kStagingPath));
    EXPECT_EQ(RangeRequests(), 0u);
}

}  // namespace
}  // namespace zem::update
