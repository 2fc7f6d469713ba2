// The vendor's signed manifest as the service hands it out: to a session only, the one of the
// catalog load the session logged in with (a client offer included), and 404 without one. The
// service serves the file as it is; the program checks it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/service/service_fixture.h"
#include "tests/support/sandbox.h"

namespace zem::test {
namespace {

// Not signed: what the service does with it does not depend on its contents.
const std::string kFirst = "zem catalog manifest 1\ncatalog-version 1\n";
const std::string kSecond = "zem catalog manifest 1\ncatalog-version 2\n";

class ManifestTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("Data\\a.bin", "data");
        AddAccount("SN1", "good1", true);
    }
};

TEST_F(ManifestTest, EachSessionGetsTheManifestOfItsOwnLoad) {
    WriteFile(Catalog() / "manifest.txt", kFirst);
    StartService();
    EXPECT_EQ(403, NewClient()->Get("/script/manifest.php").status);

    auto before = NewClient();
    ASSERT_EQ('L', Login(*before, "SN1", "good1").body[0]);
    HttpReply first = before->Get("/script/manifest.php");
    EXPECT_EQ(200, first.status);
    EXPECT_EQ(kFirst, first.body);

    // Signed again with the same files: a new load, though the list is the same.
    WriteFile(Catalog() / "manifest.txt", kSecond);
    Service().Signal(SIGHUP);
    auto after = NewClient();
    ASSERT_TRUE(WaitFor([&] {
        Login(*after, "SN1", "good1");
        return after->Get("/script/manifest.php").body == kSecond;
    }));
    EXPECT_EQ(kFirst, before->Get("/script/manifest.php").body);
}

TEST_F(ManifestTest, AClientOfferCarriesASessionForItsManifest) {
    WriteFile(Catalog() / "client" / "zem.exe", "new client bytes");
    WriteFile(Catalog() / "client" / "version", "341\n");
    WriteFile(Catalog() / "manifest.txt", kFirst);
    StartService();
    auto tool = NewClient();
    HttpReply offer = Login(*tool, "SN1", "good1", "340");
    ASSERT_EQ('C', offer.body[0]);
    EXPECT_TRUE(offer.HasHeaderStartingWith("Set-Cookie:"));
    EXPECT_EQ(kFirst, tool->Get("/script/manifest.php").body);
}

TEST_F(ManifestTest, ACatalogWithoutOneAnswers404) {
    StartService();
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    HttpReply reply = tool->Get("/script/manifest.php");
    EXPECT_EQ(404, reply.status);
    EXPECT_FALSE(reply.body.starts_with("zem catalog manifest"));
}

}  // namespace
}  // namespace zem::test
