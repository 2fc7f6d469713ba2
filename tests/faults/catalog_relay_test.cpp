// The vendor's signed manifest against a party on the path: the real program code (main
// window, worker thread, libcurl) updates a card from zem-service on a catalog signed with
// zem-sign's library, through a relay on loopback that changes one answer. After every refusal
// the card copy of the file is what it was, no staging file is left and ver.dat is not written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/message_catalog.h"
#include "app/messages.h"
#include "tests/faults/tampering_relay.h"
#include "tests/service/service_fixture.h"
#include "tests/support/environment.h"
#include "tests/update/signed_catalog.h"
#include "tests/update/update_flow_fixture.h"
#include "tools/catalog_signing.h"
#include "update/list/file_list.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

namespace fs = std::filesystem;
using platform::kMbIconError;
using platform::kMbIconInformation;
using platform::kMbIconWarning;
using zem::test::ReceivedRequest;

const std::string kSerial = "SN1001";  // the flow fixture's
const std::string kPassword = "pw42";
const Box kCompleteBox{"Update complete", kMbIconInformation};
const Box kFailedBox{"Update failed", kMbIconWarning};
constexpr std::int64_t kDay = 86400;

// The catalog's card files, sorted as the service lists them.
const std::string kEngineName = "Data\\engine.bin";
const std::string kEngine = zem::test::RandomBytes(64 * 1024, 7);
const std::string kStylesheet = "td { color: red }\n";
const std::string kReadme = "hello card\n";
// What the card held before.
const std::string kOldEngine = zem::test::RandomBytes(64 * 1024, 8);

Box Refusal(app::MessageId id, const std::string& name = "") {
    return {app::GetMessageText(id) + name, kMbIconError};
}

class CatalogRelayTest : public UpdateFlowTest {
  protected:
    CatalogRelayTest() {
        zem::test::WriteFile(Catalog() / "card/Data/engine.bin", kEngine);
        zem::test::WriteFile(Catalog() / "card/Reports/table.css", kStylesheet);
        zem::test::WriteFile(Catalog() / "card/readme.txt", kReadme);
        card_.Write("Data/engine.bin", kOldEngine);
        card_.Write("ver.dat", "kept as it is");
    }

    fs::path Catalog() const { return temp_.Path() / "catalog"; }

    void Sign(std::uint64_t version, std::int64_t madeAgo = 0, std::int64_t days = 30) {
        auto signing = tools::SignCatalog(vendor_.pemPath, Catalog(), version, days,
                                          zem::test::NowSeconds() - madeAgo);
        ASSERT_EQ(signing.error, "");
    }
    std::string ManifestText() const {
        return zem::test::ReadFile(Catalog() / tools::kManifestFileName);
    }

    // The service on the catalog as it is now, reached through the relay.
    void Start(CatalogPolicy policy = CatalogPolicy::Offered) {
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
        zem::test::SetEnvironment("ZEM_SERVICE_URL", relay_->BaseUrl());
        trust_.emplace(policy, vendor_.publicHex);
    }

    std::vector<std::string> FileRequests() const {
        std::vector<std::string> bodies;
        for (const ReceivedRequest& request : relay_->Requests()) {
            if (request.path == "/script/get.php") bodies.push_back(request.body);
        }
        return bodies;
    }

    // What a refused run leaves: the engine file as it was, nothing staged, ver.dat untouched.
    void ExpectCardKept() {
        EXPECT_EQ(card_.Read("Data/engine.bin"), kOldEngine);
        EXPECT_FALSE(card_.Exists(kStagingPath));
        EXPECT_EQ(card_.Read("ver.dat"), "kept as it is");
    }

    zem::test::TempDir temp_;
    fs::path keys_ = zem::test::MakeTempFolder("zem-keys");
    zem::test::VendorKey vendor_ = zem::test::MakeVendorKey(keys_, "vendor.pem");
    zem::test::VendorKey other_ = zem::test::MakeVendorKey(keys_, "other.pem");
    std::optional<zem::test::ServiceProcess> service_;
    std::optional<zem::test::TamperingRelay> relay_;
    std::optional<zem::test::CatalogTrustScope> trust_;
};

TEST_F(CatalogRelayTest, AnUntouchedSignedCatalogUpdatesTheCard) {
    Sign(3);
    Start(CatalogPolicy::Required);
    RunSession();
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(card_.Read("Data/engine.bin"), kEngine);
    EXPECT_EQ(card_.Read("readme.txt"), kReadme);
    EXPECT_EQ(card_.Read(kCatalogVersionPath), "3\n");
    // ver.dat's first record is the engine file's, with the MD5 of what reached the card.
    const std::string verDat = card_.Read("ver.dat");
    ASSERT_EQ(verDat.size(), 3 * kRecordBytes);
    std::uint8_t md5[kDigestBytes];
    Md5Into(kEngine, md5);
    EXPECT_EQ(verDat.substr(268, kDigestBytes),
              std::string(reinterpret_cast<char*>(md5), kDigestBytes));
}

TEST_F(CatalogRelayTest, OneFlippedByteInOneFileIsNeverInstalled) {
    Sign(3);
    Start();
    relay_->TamperWith("/script/get.php",
                       [](const ReceivedRequest& request, int&, std::string& body) {
                           if (request.Field("f") == "0" && body.size() > 100) body[100] ^= 0x01;
                       });
    RunSession();
    EXPECT_EQ(Boxes(),
              (std::vector<Box>{Refusal(app::msg::kFileNotSigned, kEngineName), kFailedBox}));
    ExpectCardKept();
}

TEST_F(CatalogRelayTest, AListRecordChangedWithAFileToMatchIsRefusedBeforeAnyDownload) {
    Sign(3);
    Start();
    const std::string forged = "forged engine calibration";
    relay_->TamperWith("/script/update.php", [&](const ReceivedRequest&, int&, std::string& body) {
        // Record 0 is the engine file: its size (big-endian) and MD5 made to fit the forgery.
        UpdateFileRecord record = RecordFor({kEngineName, forged});
        const std::size_t at = kFileListHeaderBytes;
        const std::uint32_t size = record.size;
        body[at + 248] = static_cast<char>(size >> 24);
        body[at + 249] = static_cast<char>(size >> 16);
        body[at + 250] = static_cast<char>(size >> 8);
        body[at + 251] = static_cast<char>(size);
        std::copy(std::begin(record.digest), std::end(record.digest), body.begin() + at + 268);
    });
    relay_->TamperWith("/script/get.php",
                       [&](const ReceivedRequest& request, int&, std::string& body) {
                           if (request.Field("f") == "0") body = "BF" + forged;
                       });
    RunSession();
    EXPECT_EQ(Boxes(),
              (std::vector<Box>{Refusal(app::msg::kListNotSigned, kEngineName), kFailedBox}));
    EXPECT_EQ(FileRequests(), std::vector<std::string>{"f=-1"});
    ExpectCardKept();
}

TEST_F(CatalogRelayTest, EachManifestThatMayNotBeTrustedStopsEveryDownload) {
    // Signed now, before the catalog below is signed again: an older genuine manifest.
    Sign(2);
    const std::string older = ManifestText();
    Sign(3);
    Start();
    // Another key signs the same contents.
    const std::string otherKeyText = [&] {
        auto reading = ReadManifest(ManifestText(), vendor_.publicHex);
        return zem::test::Signed(other_, *reading.manifest);
    }();
    struct Case {
        const char* what;
        std::function<void(int&, std::string&)> tamper;
        Box refusal;
    };
    const std::vector<Case> cases = {
        {"signed with another key", [&](int&, std::string& body) { body = otherKeyText; },
         Refusal(app::msg::kCatalogNotAuthentic)},
        {"one digit of a digest changed",
         [](int&, std::string& body) {
             const std::size_t at = body.find(' ', body.find("\nfile ") + 6) + 1;
             body[at] = body[at] == '0' ? '1' : '0';
         },
         Refusal(app::msg::kCatalogNotAuthentic)},
        {"an older one replayed", [&](int&, std::string& body) { body = older; },
         Refusal(app::msg::kCatalogOlder)},
    };
    // The card has accepted version 3 once.
    card_.Write(kCatalogVersionPath, "3\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay_->TamperWith("/script/manifest.php",
                           [&](const ReceivedRequest&, int& status, std::string& body) {
                               c.tamper(status, body);
                           });
        relay_->ClearRequests();
        RunSession();
        EXPECT_EQ(Boxes(), (std::vector<Box>{c.refusal, kFailedBox}));
        EXPECT_EQ(FileRequests(), std::vector<std::string>{"f=-1"});
        EXPECT_FALSE(card_.Exists("readme.txt"));
        ExpectCardKept();
        EXPECT_EQ(card_.Read(kCatalogVersionPath), "3\n");
    }
}

TEST_F(CatalogRelayTest, AnExpiredManifestIsRefused) {
    Sign(3, /*madeAgo=*/3 * kDay, /*days=*/1);
    Start();
    RunSession();
    EXPECT_EQ(Boxes(), (std::vector<Box>{Refusal(app::msg::kCatalogExpired), kFailedBox}));
    EXPECT_EQ(FileRequests(), std::vector<std::string>{"f=-1"});
    ExpectCardKept();
}

// Only `required` notices a stripped manifest; under `offered` the run goes on unchecked.
TEST_F(CatalogRelayTest, AStrippedManifestStopsTheRunOnlyWhenOneIsRequired) {
    Sign(3);
    Start(CatalogPolicy::Required);
    auto strip = [](const ReceivedRequest&, int& status, std::string& body) {
        status = 404;
        body = "Not Found";
    };
    relay_->TamperWith("/script/manifest.php", strip);
    RunSession();
    EXPECT_EQ(Boxes(), (std::vector<Box>{Refusal(app::msg::kCatalogMissing), kFailedBox}));
    EXPECT_EQ(FileRequests(), std::vector<std::string>{"f=-1"});
    ExpectCardKept();

    trust_.emplace(CatalogPolicy::Offered, vendor_.publicHex);
    RunSession();
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(card_.Read("Data/engine.bin"), kEngine);
}

TEST_F(CatalogRelayTest, AManifestThatListsFewerFilesThanTheListIsRefused) {
    Sign(3);
    // Added after signing: the service lists it, the manifest does not.
    zem::test::WriteFile(Catalog() / "card/Maps/new.bin", "late addition");
    Start();
    RunSession();
    EXPECT_EQ(Boxes(),
              (std::vector<Box>{Refusal(app::msg::kListNotSigned, "Maps\\new.bin"), kFailedBox}));
    EXPECT_EQ(FileRequests(), std::vector<std::string>{"f=-1"});
    ExpectCardKept();
    EXPECT_FALSE(card_.Exists("Maps/new.bin"));
}

}  // namespace
}  // namespace zem::update::test
