// Changed card files built from their old copies: the real program code (main window, worker
// thread, libcurl) updates a card from zem-service through a relay on loopback, for a table of
// edits, and every doubt along the way (an index refused, a range answer that is not the range,
// the card copy changing while it is read, a file that does not check out whole) ends in one
// whole download of that file. The card's bytes are compared each time, and the status text
// and boxes with those of a run that fetches the file whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/run_notes.h"
#include "platform/files.h"
#include "tests/faults/tampering_relay.h"
#include "tests/service/service_fixture.h"
#include "tests/support/environment.h"
#include "tests/update/signed_catalog.h"
#include "tests/update/update_flow_fixture.h"
#include "tools/catalog_signing.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

using zem::test::ReceivedRequest;

const std::string kSerial = "SN1001";  // the flow fixture's
const std::string kPassword = "pw42";
const std::string kMapName = "Data\\map.bin";
constexpr std::size_t kMapBytes = 600 * 1024;  // blocks of 1 KiB

std::string Flipped(std::string bytes, std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    return bytes;
}

const std::string kOldMap = zem::test::RandomBytes(kMapBytes, 1);

// Ten bytes changed every 40 KiB: more ranges than transfers, taken in order.
std::string ChangedInManyPlaces() {
    std::string map = kOldMap;
    for (std::size_t at = 1000; at < kMapBytes; at += 40 * 1024) map = Flipped(map, at, 10);
    return map;
}

class DeltaDownloadTest : public UpdateFlowTest {
  protected:
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    std::filesystem::path Catalog() const { return temp_.Path() / "catalog"; }

    // The catalog holds `map` and a small file; the card the old map. Served through the relay;
    // with `signed_` the vendor's manifest is required.
    void Start(const std::string& map, bool signed_ = false) {
        map_ = map;
        zem::test::WriteFile(Catalog() / "card/Data/map.bin", map);
        zem::test::WriteFile(Catalog() / "card/readme.txt", "hello card\n");
        if (signed_) {
            auto signing =
                tools::SignCatalog(vendor_.pemPath, Catalog(), 3, 30, zem::test::NowSeconds());
            ASSERT_EQ(signing.error, "");
            zem::test::TrustCatalog(settings_, CatalogPolicy::Required, vendor_.publicHex);
        }
        const zem::test::ProcessResult added =
            zem::test::RunService({"account", "add", "--data", (temp_.Path() / "data").string(),
                                   kSerial, kPassword, "--registered"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        service_.emplace(
            std::vector<std::string>{"--catalog", Catalog().string(), "--data",
                                     (temp_.Path() / "data").string(), "--listen", "127.0.0.1:0"},
            temp_.Path() / "service.log");
        ASSERT_NE(service_->Port(), 0) << zem::test::ReadFile(temp_.Path() / "service.log");
        relay_.emplace(service_->BaseUrl());
        settings_.sessions.serviceBaseUrl = relay_->BaseUrl();
    }

    void RunOn(const std::string& oldMap) {
        card_.Write("Data/map.bin", oldMap);
        card_.Write("readme.txt", "hello card\n");
        if (card_.Exists("ver.dat")) platform::DeleteFileAt("ver.dat");
        relay_->ClearRequests();
        RunSession();
    }

    // The map's get.php requests: "range" for a part, "whole" for the file.
    std::vector<std::string> MapRequests() const {
        std::vector<std::string> kinds;
        for (const ReceivedRequest& request : relay_->Requests()) {
            if (request.path != "/script/get.php" || request.Field("f") != "0") continue;
            kinds.push_back(request.HasHeader("Range") ? "range" : "whole");
        }
        return kinds;
    }
    std::size_t RangeBytes() const {
        std::size_t bytes = 0;
        for (const ReceivedRequest& request : relay_->Requests()) {
            if (request.path != "/script/get.php" || !request.HasHeader("Range")) continue;
            const std::string range = request.Header("Range");  // bytes=first-last
            const std::size_t dash = range.find('-');
            bytes +=
                std::stoull(range.substr(dash + 1)) - std::stoull(range.substr(6, dash - 6)) + 1;
        }
        return bytes;
    }

    // A run that fetches the map whole (the service's index withheld) and what it showed.
    void RunWholeFirst(const std::string& oldMap) {
        relay_->TamperWith("/script/blocks.php",
                           [](const ReceivedRequest&, int& status, std::string&) { status = 404; });
        RunOn(oldMap);
        ASSERT_EQ(MapRequests(), std::vector<std::string>{"whole"});
        wholeStatus_ = Status();
        wholeBoxes_ = Boxes();
        relay_->StopTampering();
    }

    void ExpectNewMapInstalled() {
        EXPECT_EQ(card_.Read("Data/map.bin"), map_);
        EXPECT_EQ(card_.Read("readme.txt"), "hello card\n");
        EXPECT_FALSE(card_.Exists(kStagingPath));
        EXPECT_EQ(Boxes(), wholeBoxes_);
        EXPECT_EQ(Status(), wholeStatus_);
    }

    zem::test::TempDir temp_;
    std::filesystem::path keys_ = zem::test::MakeTempFolder("zem-keys");
    zem::test::VendorKey vendor_ = zem::test::MakeVendorKey(keys_, "vendor.pem");
    std::optional<zem::test::ServiceProcess> service_;
    std::optional<zem::test::TamperingRelay> relay_;
    std::string map_;
    std::string wholeStatus_;
    std::vector<Box> wholeBoxes_;
};

struct Edit {
    const char* what;
    std::string map;  // the new file; the card holds kOldMap
    std::size_t maxRangeBytes;
};

class DeltaEditTest : public DeltaDownloadTest, public ::testing::WithParamInterface<Edit> {};

TEST_P(DeltaEditTest, OnlyTheChangedBlocksCrossAndTheCardGetsTheNewFile) {
    const Edit& edit = GetParam();
    Start(edit.map);
    RunWholeFirst(kOldMap);
    RunOn(kOldMap);
    ExpectNewMapInstalled();
    for (const std::string& kind : MapRequests()) EXPECT_EQ(kind, "range");
    EXPECT_LE(RangeBytes(), edit.maxRangeBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, DeltaEditTest,
    ::testing::Values(
        Edit{"replaced_at_the_start", Flipped(kOldMap, 0, 100), 1024},
        Edit{"replaced_in_the_middle", Flipped(kOldMap, 300 * 1024 + 10, 3000), 4 * 1024},
        Edit{"replaced_at_the_end", Flipped(kOldMap, kMapBytes - 10, 10), 1024},
        Edit{"inserted_near_the_start",
             kOldMap.substr(0, 5000) + zem::test::RandomBytes(64 * 1024, 2) + kOldMap.substr(5000),
             66 * 1024},
        Edit{"deleted_in_the_middle", kOldMap.substr(0, 200 * 1024) + kOldMap.substr(260 * 1024),
             1024},
        Edit{"appended_at_the_end", kOldMap + zem::test::RandomBytes(5000, 3), 6 * 1024},
        Edit{"replaced_in_many_places", ChangedInManyPlaces(), 15 * 1024},
        Edit{"blocks_repeated", kOldMap.substr(0, 300 * 1024) + kOldMap.substr(0, 300 * 1024), 0}),
    [](const ::testing::TestParamInfo<Edit>& param) { return std::string(param.param.what); });

// Each doubt: the file is fetched whole once, after whatever was tried, and installed.
TEST_F(DeltaDownloadTest, AnIndexThatIsNotTheFilesIsRefused) {
    const std::string map = Flipped(kOldMap, 1000, 10);
    Start(map);
    RunWholeFirst(kOldMap);
    struct Case {
        const char* what;
        std::function<void(int&, std::string&)> tamper;
    };
    const Case cases[] = {
        {"not an index", [](int&, std::string& body) { body[0] = 'X'; }},
        {"cut short", [](int&, std::string& body) { body.pop_back(); }},
        {"of a file of another size", [](int&, std::string& body) { body[8] ^= 1; }},
        {"an error answer", [](int& status, std::string&) { status = 500; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay_->TamperWith("/script/blocks.php",
                           [&](const ReceivedRequest&, int& status, std::string& body) {
                               c.tamper(status, body);
                           });
        RunOn(kOldMap);
        ExpectNewMapInstalled();
        EXPECT_EQ(MapRequests(), std::vector<std::string>{"whole"});
    }
}

// The run log's last line for the ranges of a file.
std::string LastRangesNote() {
    const std::string notes = zem::app::RunNotes();
    const std::size_t at = notes.rfind(" ranges (");
    if (at == std::string::npos) return "";
    const std::size_t start = notes.rfind('\n', at) + 1;
    return notes.substr(start, notes.find('\n', at) - start);
}

TEST_F(DeltaDownloadTest, ARangeAnswerThatIsNotTheRangeEndsInOneWholeDownload) {
    const std::string map = Flipped(kOldMap, 1000, 10);
    Start(map);
    RunWholeFirst(kOldMap);
    struct Case {
        const char* what;
        std::function<void(int&, std::string&)> tamper;
        const char* note;  // the run log's line for the ranges
    };
    const Case cases[] = {
        // Caught only when the whole file is checked.
        {"a byte changed", [](int&, std::string& body) { body[5] ^= 1; },
         "request get.php f=0 ranges (1, 1024 bytes): HTTP 206"},
        {"the whole file instead",
         [&](int& status, std::string& body) {
             status = 200;
             body = "BF" + map;
         },
         "request get.php f=0 ranges (0 of 1, 0 of 1024 bytes): failed (the reply is longer "
         "than allowed)"},
        {"one byte short", [](int&, std::string& body) { body.pop_back(); },
         "request get.php f=0 ranges (0 of 1, 0 of 1024 bytes): HTTP 206"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay_->TamperWith("/script/get.php",
                           [&](const ReceivedRequest& request, int& status, std::string& body) {
                               if (request.HasHeader("Range")) c.tamper(status, body);
                           });
        RunOn(kOldMap);
        ExpectNewMapInstalled();
        EXPECT_EQ(MapRequests(), (std::vector<std::string>{"range", "whole"}));
        EXPECT_EQ(LastRangesNote(), c.note);
    }
}

// The ranges of a file go side by side on the transfers beside the session.
TEST_F(DeltaDownloadTest, RangesAreInFlightSideBySide) {
    Start(ChangedInManyPlaces());
    RunWholeFirst(kOldMap);
    std::mutex mutex;
    int open = 0, mostOpen = 0;
    relay_->TamperWith("/script/get.php", [&](const ReceivedRequest& request, int&, std::string&) {
        if (!request.HasHeader("Range")) return;
        {
            std::lock_guard lock(mutex);
            mostOpen = std::max(mostOpen, ++open);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard lock(mutex);
        --open;
    });
    RunOn(kOldMap);
    ExpectNewMapInstalled();
    EXPECT_GE(mostOpen, 4);
    for (const std::string& kind : MapRequests()) EXPECT_EQ(kind, "range");
}

// Ranges in flight beside the one found wrong are abandoned, and the file is fetched whole.
TEST_F(DeltaDownloadTest, OneWrongRangeAmongManyEndsInOneWholeDownload) {
    Start(ChangedInManyPlaces());
    RunWholeFirst(kOldMap);
    std::atomic<int> ranges{0};
    relay_->TamperWith("/script/get.php",
                       [&](const ReceivedRequest& request, int&, std::string& body) {
                           if (request.HasHeader("Range") && ++ranges == 5) body[0] ^= 1;
                       });
    RunOn(kOldMap);
    ExpectNewMapInstalled();
    const std::vector<std::string> kinds = MapRequests();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), "whole");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "whole"), 1);
    EXPECT_GE(ranges.load(), 5);
}

TEST_F(DeltaDownloadTest, ACardCopyThatChangesWhileItIsReadEndsInOneWholeDownload) {
    const std::string map = Flipped(kOldMap, 1000, 10);
    Start(map);
    RunWholeFirst(kOldMap);
    // Once the range is asked for the scan is over; the copy then changes in place, so that
    // the blocks taken from it after the range are of neither version.
    const std::string native = platform::NativePath("Data\\map.bin");
    bool changed = false;
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
        if (op == platform::FileOp::Read && path == native && !changed && !MapRequests().empty()) {
            changed = true;
            std::fstream copy(path, std::ios::in | std::ios::out | std::ios::binary);
            copy.seekp(500 * 1024);
            copy.write("changed", 7);
        }
        return false;
    });
    RunOn(kOldMap);
    EXPECT_TRUE(changed);
    ExpectNewMapInstalled();
    EXPECT_EQ(MapRequests(), (std::vector<std::string>{"range", "whole"}));
}

TEST_F(DeltaDownloadTest, ACopyWithNothingInCommonCostsOneWholeDownload) {
    const std::string map = zem::test::RandomBytes(kMapBytes, 5);
    Start(map);
    RunWholeFirst(kOldMap);
    RunOn(kOldMap);
    ExpectNewMapInstalled();
    EXPECT_EQ(MapRequests(), std::vector<std::string>{"whole"});
}

// With the manifest in force an index is used only when the manifest's appendix vouches for it.
TEST_F(DeltaDownloadTest, ASignedCatalogVouchesForTheIndexesItsFilesAreBuiltBy) {
    const std::string map = Flipped(kOldMap, 300 * 1024, 10);
    Start(map, /*signed_=*/true);
    RunWholeFirst(kOldMap);
    RunOn(kOldMap);
    ExpectNewMapInstalled();
    EXPECT_EQ(MapRequests(), std::vector<std::string>{"range"});

    // An index of the right shape that is not the one signed: block 3's rolling checksum.
    relay_->TamperWith("/script/blocks.php", [](const ReceivedRequest&, int&, std::string& body) {
        body[16 + 3 * 12] ^= 1;
    });
    RunOn(kOldMap);
    ExpectNewMapInstalled();
    EXPECT_EQ(MapRequests(), std::vector<std::string>{"whole"});

    // Without the appendix no index is asked for.
    relay_->TamperWith("/script/manifest.php",
                       [](const ReceivedRequest& request, int& status, std::string& body) {
                           if (request.query != "part=blocks") return;
                           status = 404;
                           body = "Error: this catalog has no signed manifest";
                       });
    RunOn(kOldMap);
    ExpectNewMapInstalled();
    EXPECT_EQ(MapRequests(), std::vector<std::string>{"whole"});
    for (const ReceivedRequest& request : relay_->Requests()) {
        EXPECT_NE(request.path, "/script/blocks.php");
    }
}

}  // namespace
}  // namespace zem::update::test
