// The update request's answer tags, the session cookie and the client-update answer.
#include <gtest/gtest.h>

#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

class LoginTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("Support\\data.bin", "payload");
        AddAccount("SN1", "good1", true);
        AddAccount("SN2", "good2", false);
        AddAccount("SN4", "a&b=c d", true);
    }
};

TEST_F(LoginTest, EachAccountStateGetsItsTag) {
    StartService();
    struct Case {
        const char* body;
        char tag;
        bool cookie;
    };
    const Case cases[] = {
        {"serial=SN1&pwd=good1&clientversion=340", 'L', true},
        {"serial=SN1&pwd=good1&notify=1&batch=1&clientversion=340", 'L', true},
        {"serial=SN2&pwd=good2&clientversion=340", 'U', true},
        {"serial=SN1&pwd=wrong&clientversion=340", 'I', false},
        {"serial=SN9&pwd=good1&clientversion=340", 'I', false},
        {"serial=..%2Fetc&pwd=good1&clientversion=340", 'I', false},
        // The password's '&' and '=' arrive form-encoded as one value.
        {"serial=SN4&pwd=a%26b%3Dc+d&clientversion=340", 'L', true},
    };
    for (const Case& c : cases) {
        auto client = NewClient();
        HttpReply reply = client->Post("/script/update.php", c.body);
        ASSERT_EQ(CURLE_OK, reply.result);
        ASSERT_GE(reply.body.size(), 2u) << c.body;  // shorter answers count as none
        EXPECT_EQ(c.tag, reply.body[0]) << c.body;
        EXPECT_EQ(c.cookie, reply.HasHeaderStartingWith("Set-Cookie: ZEMSESSION=")) << c.body;
    }
    // One line per request, and no password in any of them.
    std::string log = ReadFile(LogFile());
    EXPECT_NE(std::string::npos, log.find(" POST /script/update.php 200 "));
    for (const char* password : {"good1", "wrong", "a%26b"}) {
        EXPECT_EQ(std::string::npos, log.find(password)) << password;
    }
}

TEST_F(LoginTest, MalformedRequestsGetNoTag) {
    StartService();
    const char* bodies[] = {
        "serial=SN1&clientversion=340",            // no password
        "pwd=good1&clientversion=340",             // no serial
        "serial=SN1&pwd=good1",                    // no client version
        "serial=SN1&pwd=good1&clientversion=3x0",  // not a number
        "serial=SN1&pwd=good1&notify=yes&clientversion=340",
        "serial=SN1&pwd=good1&pwd=good2&clientversion=340",  // a value given twice
        "serial=SN1&pwd=%zz&clientversion=340",
    };
    for (const char* body : bodies) {
        auto client = NewClient();
        HttpReply reply = client->Post("/script/update.php", body);
        EXPECT_EQ(400, reply.status) << body;
        ASSERT_FALSE(reply.body.empty()) << body;
        EXPECT_EQ(std::string::npos, std::string("CILPU").find(reply.body[0])) << body;
        EXPECT_FALSE(reply.HasHeaderStartingWith("Set-Cookie:")) << body;
    }
}

TEST_F(LoginTest, OlderClientIsSentToTheNewOne) {
    WriteFile(Catalog() / "client" / "zem.exe", "new client bytes");
    WriteFile(Catalog() / "client" / "version", "341\n");
    StartService();
    auto client = NewClient();

    HttpReply old = Login(*client, "SN1", "good1", "340");
    std::string url = Service().BaseUrl() + "/client/zem.exe";
    EXPECT_EQ("Client Update: " + url, old.body);
    EXPECT_EQ("new client bytes", client->Get("/client/zem.exe").body);

    EXPECT_EQ('L', Login(*client, "SN1", "good1", "341").body[0]);
    // Registration comes first: an unregistered tool is asked to register even when old.
    EXPECT_EQ('U', Login(*client, "SN2", "good2", "340").body[0]);
}

TEST_F(LoginTest, ClientOnceOffersTheNewClientOncePerSerial) {
    AddAccount("SN3", "good3", true);
    WriteFile(Catalog() / "client" / "zem.exe", "new client bytes");
    WriteFile(Catalog() / "client" / "version", "341");
    StartService({"--client-once"});
    auto client = NewClient();

    EXPECT_EQ('I', Login(*client, "SN1", "wrong", "340").body[0]);  // uses up no offer
    EXPECT_EQ('C', Login(*client, "SN1", "good1", "340").body[0]);
    EXPECT_EQ('L', Login(*client, "SN1", "good1", "340").body[0]);
    EXPECT_EQ('C', Login(*client, "SN3", "good3", "340").body[0]);
}

TEST_F(LoginTest, SiteUrlNamesThePublicAddress) {
    WriteFile(Catalog() / "client" / "zem.exe", "x");
    WriteFile(Catalog() / "client" / "version", "400");
    StartService({"--site-url", "http://updates.example.test/"});
    auto client = NewClient();
    EXPECT_EQ("Client Update: http://updates.example.test/client/zem.exe",
              Login(*client, "SN1", "good1").body);
}

TEST_F(LoginTest, BrokenCatalogStopsTheStart) {
    WriteFile(Catalog() / "client" / "zem.exe", "x");  // without its version
    std::filesystem::create_directories(Catalog() / "card");
    ServiceProcess service(
        {"--catalog", Catalog().string(), "--data", Data().string(), "--listen", "127.0.0.1:0"},
        LogFile());
    EXPECT_EQ(0, service.Port());
    EXPECT_NE(std::string::npos, ReadFile(LogFile()).find("client/version"));
}

}  // namespace
}  // namespace zem::test
