// The download loop with the vendor's signed manifest in force: card files judged by their
// SHA-256, downloads checked before they replace the card copy, list records checked before
// anything is downloaded; and what each answer to the manifest request means.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/message_catalog.h"
#include "app/messages.h"
#include "platform/files.h"
#include "tests/update/signed_catalog.h"
#include "tests/update/update_flow_fixture.h"
#include "update/card_files/stage_and_install.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

using platform::kMbIconError;
using platform::kMbIconInformation;
using platform::kMbIconWarning;

const Box kCompleteBox{"Update complete", kMbIconInformation};
const Box kFailedBox{"Update failed", kMbIconWarning};

std::string Text(app::MessageId id) {
    return app::GetMessageText(id);
}

class CatalogLoopTest : public UpdateFlowTest {
  protected:
    CatalogLoopTest() {
        server_.Route("/script/logupload.php", zem::test::Reply{.body = "OK"});
        server_.Route("/script/manifest.php", [this](const zem::test::ReceivedRequest&) {
            std::lock_guard lock(mutex_);
            return zem::test::Reply{.body = manifestText_};
        });
    }

    // The manifest of `files` (as their genuine bytes), served signed.
    void ServeManifestOf(const std::vector<ServedFile>& files, std::uint64_t version = 5) {
        update::CatalogManifest manifest = zem::test::MakeManifest(version);
        for (const ServedFile& file : files) zem::test::AddFile(manifest, file.name, file.content);
        const std::string text = zem::test::Signed(key_, manifest);
        std::lock_guard lock(mutex_);
        manifestText_ = text;
    }

    std::filesystem::path keys_ = zem::test::MakeTempFolder("zem-keys");
    zem::test::VendorKey key_ = zem::test::MakeVendorKey(keys_, "vendor.pem");
    zem::test::CatalogTrustScope trust_{CatalogPolicy::Offered, key_.publicHex};
    std::string manifestText_;

    const ServedFile readme_{"readme.txt", "hello card"};
    const ServedFile models_{"Data\\vehicles\\models.csv", "id,make\n1,A\n"};
};

TEST_F(CatalogLoopTest, AFileWhoseBytesAreNotTheSignedOnesIsNeverInstalled) {
    card_.Write("Data/vehicles/models.csv", "old models");
    card_.Write("ver.dat", "kept as it is");
    ServeManifestOf({readme_, models_});
    // The list describes the changed file exactly, MD5 included: only the signature knows.
    ServedFile changed = models_;
    changed.content = "id,make\n1,B\n";
    AnswerWithList({readme_, changed});
    RunSession();

    EXPECT_EQ(Boxes(),
              (std::vector<Box>{{Text(app::msg::kFileNotSigned) + models_.name, kMbIconError},
                                kFailedBox}));
    EXPECT_EQ(card_.Read("readme.txt"), readme_.content);
    EXPECT_EQ(card_.Read("Data/vehicles/models.csv"), "old models");
    EXPECT_FALSE(card_.Exists(kStagingPath));
    EXPECT_EQ(card_.Read("ver.dat"), "kept as it is");
}

TEST_F(CatalogLoopTest, AnAnswerOfAnotherSizeThanTheSignedFileIsNeverInstalled) {
    card_.Write("Data/vehicles/models.csv", "old models");
    ServeManifestOf({readme_, models_});
    AnswerWithList({readme_, models_});
    ServeInstead(1, {.body = "BF" + models_.content.substr(1)});
    RunSession();

    EXPECT_EQ(Boxes(),
              (std::vector<Box>{{Text(app::msg::kFileNotSigned) + models_.name, kMbIconError},
                                kFailedBox}));
    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=0", "f=1", "f=-1"}));
    EXPECT_EQ(card_.Read("Data/vehicles/models.csv"), "old models");
    EXPECT_FALSE(card_.Exists(kStagingPath));
}

TEST_F(CatalogLoopTest, ACardFileIsCurrentOnlyWhenItsSha256IsTheSignedOne) {
    const ServedFile stamped{"Data\\engine.bin", "genuine engine data", 1, "v7"};
    ServedFile forged = stamped;
    forged.content = "forged engine data!";
    card_.Write("readme.txt", readme_.content);
    card_.Write("Data/engine.bin", forged.content);
    // ver.dat vouches for the card's bytes under the listed stamp: without the manifest the
    // stamped file would count as current.
    card_.Write("ver.dat", VerDatBytes({RecordFor(readme_), RecordFor(forged)}));
    ServeManifestOf({readme_, stamped});
    AnswerWithList({readme_, stamped});
    RunSession();

    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=1", "f=-1"}));
    EXPECT_EQ(card_.Read("Data/engine.bin"), stamped.content);
}

TEST_F(CatalogLoopTest, ARecordTheManifestDoesNotHoldStopsTheRunBeforeAnyDownload) {
    struct Case {
        const char* what;
        std::vector<ServedFile> signedFiles;
    };
    ServedFile longer = models_;
    longer.content += "2,C\n";
    const std::vector<Case> cases = {
        {"missing from the manifest", {readme_}},
        {"of another size in the manifest", {readme_, longer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        card_.Write("Data/vehicles/models.csv", "old models");
        ServeManifestOf(c.signedFiles);
        AnswerWithList({readme_, models_});
        RunSession();

        EXPECT_EQ(Boxes(),
                  (std::vector<Box>{{Text(app::msg::kListNotSigned) + models_.name, kMbIconError},
                                    kFailedBox}));
        EXPECT_EQ(GetRequests(), std::vector<std::string>{"f=-1"});
        EXPECT_FALSE(card_.Exists("readme.txt"));
        EXPECT_EQ(card_.Read("Data/vehicles/models.csv"), "old models");
        EXPECT_FALSE(card_.Exists("ver.dat"));
    }
}

// A file the manifest names and the list leaves out would stay on the card as it is: the run
// stops before any download unless the card already holds it as signed.
TEST_F(CatalogLoopTest, AFileTheListLeavesOutMustAlreadyBeOnTheCardAsSigned) {
    struct Case {
        const char* what;
        std::optional<std::string> cardCopy;  // of models_, before the run
        bool refused;
    };
    const std::vector<Case> cases = {
        {"missing from the card", std::nullopt, true},
        {"other bytes of the same size", "id,make\n1,B\n", true},
        {"of another size", "old models", true},
        {"as signed", models_.content, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(card_.Root() / "readme.txt");
        std::filesystem::remove(card_.Root() / "ver.dat");
        std::filesystem::remove(card_.Root() / "Data/vehicles/models.csv");
        if (c.cardCopy) card_.Write("Data/vehicles/models.csv", *c.cardCopy);
        ServeManifestOf({readme_, models_});
        AnswerWithList({readme_});
        RunSession({.batch = true});

        const std::vector<Box> refusal = {
            {Text(app::msg::kListLeavesOutSigned) + models_.name, kMbIconError}, kFailedBox};
        EXPECT_EQ(Boxes(), c.refused ? refusal : std::vector<Box>{});
        EXPECT_EQ(window_->Result(), c.refused ? 1 : 0);
        const std::vector<std::string> requests =
            c.refused ? std::vector<std::string>{"f=-1"} : std::vector<std::string>{"f=0", "f=-1"};
        EXPECT_EQ(GetRequests(), requests);
        EXPECT_EQ(card_.Exists("readme.txt"), !c.refused);
        EXPECT_EQ(card_.Exists("ver.dat"), !c.refused);
        if (c.cardCopy) {
            EXPECT_EQ(card_.Read("Data/vehicles/models.csv"), *c.cardCopy);
        }
    }
}

// A client offer with the manifest in force: the client must be the one the manifest names,
// whatever its own signature says (that is checked before it starts).
TEST_F(CatalogLoopTest, AnOfferedClientMustBeTheOneTheManifestNames) {
    const std::string client = "a new client's bytes";
    server_.Route("/client/zem.exe", zem::test::Reply{.body = client});
    AnswerLogin("Client Update: " + server_.Url("/client/zem.exe"));
    struct Case {
        const char* what;
        std::optional<std::string> signedClient;
        std::vector<Box> boxes;
        std::vector<app::HandOver> restarts;
    };
    const Box refused{Text(app::msg::kClientNotSigned), kMbIconError};
    const std::vector<Case> cases = {
        {"named", client, {}, {app::HandOver::StartDownloadedClient}},
        {"other bytes named", std::string("another client"), {refused}, {}},
        {"none named", std::nullopt, {refused}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DeleteFileAt(kNewClientName);
        update::CatalogManifest manifest = zem::test::MakeManifest(5);
        if (c.signedClient) {
            manifest.client = ManifestClient{341, zem::test::Sha256Of(*c.signedClient)};
        }
        const std::string text = zem::test::Signed(key_, manifest);
        {
            std::lock_guard lock(mutex_);
            manifestText_ = text;
        }
        RunSession();
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(restarts_, c.restarts);
        EXPECT_EQ(card_.Exists(kNewClientName), !c.restarts.empty());
        EXPECT_FALSE(card_.Exists(kClientStagingPath));
    }
}

// What the manifest request's answer means, under each policy.
TEST(ManifestAnswerTest, EachAnswerHasItsStanding) {
    const std::filesystem::path keys = zem::test::MakeTempFolder("zem-keys");
    const zem::test::VendorKey vendor = zem::test::MakeVendorKey(keys, "vendor.pem");
    const zem::test::VendorKey other = zem::test::MakeVendorKey(keys, "other.pem");
    const std::int64_t now = zem::test::NowSeconds();
    const std::string good = zem::test::Signed(vendor, zem::test::MakeManifest(5));
    update::CatalogManifest expired = zem::test::MakeManifest(5);
    expired.created = now - 7200;
    expired.expires = now - 1;
    std::string flipped = good;
    flipped[flipped.find("catalog-version 5") + 16] = '6';

    struct Case {
        const char* what;
        CatalogPolicy policy;
        net::TransferResult result;
        std::string reply;
        std::uint64_t accepted;
        CatalogState state;
        app::MessageId refusal;
    };
    const Case cases[] = {
        {"offered, none", CatalogPolicy::Offered, net::kTransferOk, "Error: no manifest", 0,
         CatalogState::NoneOffered, 0},
        {"offered, no answer", CatalogPolicy::Offered, net::kTransferNoConnection, "", 0,
         CatalogState::NoneOffered, 0},
        {"required, none", CatalogPolicy::Required, net::kTransferOk, "Error: no manifest", 0,
         CatalogState::Refused, app::msg::kCatalogMissing},
        {"required, no answer", CatalogPolicy::Required, net::kTransferReplyTooLong, good, 0,
         CatalogState::Refused, app::msg::kCatalogMissing},
        {"good", CatalogPolicy::Offered, net::kTransferOk, good, 5, CatalogState::InForce, 0},
        {"good, required", CatalogPolicy::Required, net::kTransferOk, good, 4,
         CatalogState::InForce, 0},
        {"changed after signing", CatalogPolicy::Offered, net::kTransferOk, flipped, 0,
         CatalogState::Refused, app::msg::kCatalogNotAuthentic},
        {"another key", CatalogPolicy::Offered, net::kTransferOk,
         zem::test::Signed(other, zem::test::MakeManifest(5)), 0, CatalogState::Refused,
         app::msg::kCatalogNotAuthentic},
        {"cut short", CatalogPolicy::Offered, net::kTransferOk, good.substr(0, good.size() - 1), 0,
         CatalogState::Refused, app::msg::kCatalogNotAuthentic},
        {"expired", CatalogPolicy::Offered, net::kTransferOk, zem::test::Signed(vendor, expired), 0,
         CatalogState::Refused, app::msg::kCatalogExpired},
        {"older than accepted", CatalogPolicy::Offered, net::kTransferOk, good, 6,
         CatalogState::Refused, app::msg::kCatalogOlder},
    };
    for (const Case& c : cases) {
        const CatalogStanding standing = JudgeManifestAnswer(
            c.result, c.reply, CatalogTrust{c.policy, vendor.publicHex}, now, c.accepted);
        EXPECT_EQ(standing.state, c.state) << c.what;
        EXPECT_EQ(standing.refusal, c.refusal) << c.what;
        EXPECT_EQ(standing.manifest.has_value(), c.state == CatalogState::InForce) << c.what;
    }
}

}  // namespace
}  // namespace zem::update::test
