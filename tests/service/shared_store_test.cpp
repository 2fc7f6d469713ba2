// Several instances on one PostgreSQL store, one catalog and one data folder: any instance
// answers any request of a session, from the list the session logged in with.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <sstream>

#include "service/store/pg_pool.h"
#include "tests/service/service_fixture.h"
#include "tests/support/sandbox.h"

namespace zem::test {
namespace {

// A throw-away PostgreSQL for the whole suite; each test gets a database of its own.
class SharedStoreTest : public ServiceTest {
  protected:
    static void SetUpTestSuite() {
        FILE* started = ::popen(ZEM_TEMP_POSTGRES " start", "r");
        char line[512];
        if (started && std::fgets(line, sizeof line, started)) folder_ = Trim(line);
        if (started && std::fgets(line, sizeof line, started)) serverUrl_ = Trim(line);
        if (started) ::pclose(started);
    }
    static void TearDownTestSuite() {
        if (folder_.empty()) return;
        std::string stop = std::string(ZEM_TEMP_POSTGRES " stop ") + folder_;
        EXPECT_EQ(0, std::system(stop.c_str()));
    }
    static std::string Trim(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    void SetUp() override {
        ASSERT_FALSE(serverUrl_.empty()) << "PostgreSQL did not start";
        std::string name =
            std::string("t_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        PGconn* admin = PQconnectdb(serverUrl_.c_str());
        ASSERT_EQ(CONNECTION_OK, PQstatus(admin)) << PQerrorMessage(admin);
        ASSERT_TRUE(service::PgExec(admin, ("CREATE DATABASE " + name).c_str()).Ok());
        PQfinish(admin);
        url_ = serverUrl_;
        url_.replace(url_.find("/postgres?"), 10, "/" + name + "?");
        AddCardFile("A\\first.txt", "first file");
        AddCardFile("B\\second.txt", "second file");
        AddStoreAccount("SN1", "good1", true);
        AddStoreAccount("SN2", "good2", false);
    }

    void AddStoreAccount(const std::string& serial, const std::string& password, bool registered) {
        std::vector<std::string> args{"account", "add", "--store", url_, serial, password};
        if (registered) args.push_back("--registered");
        ProcessResult result = RunService(args);
        ASSERT_EQ(0, result.exitCode) << result.err;
    }

    // A second instance beside Service(), on the same store, catalog and data folder.
    std::unique_ptr<ServiceProcess> StartSecond() {
        auto second = std::make_unique<ServiceProcess>(
            std::vector<std::string>{"--catalog", Catalog().string(), "--data", Data().string(),
                                     "--listen", "127.0.0.1:0", "--store", url_},
            temp_.Path() / "second.log");
        EXPECT_NE(0, second->Port()) << ReadFile(temp_.Path() / "second.log");
        return second;
    }

    // A client of `instance` that carries the session `from` got at its login.
    static std::unique_ptr<HttpClient> SameSession(const ServiceProcess& instance,
                                                   const HttpReply& login) {
        auto client = std::make_unique<HttpClient>(instance.BaseUrl());
        for (const std::string& header : login.headers) {
            if (header.rfind("Set-Cookie: ", 0) != 0) continue;
            std::string cookie = header.substr(12, header.find(';') - 12);
            client->SendCookie(cookie);
        }
        return client;
    }

    inline static std::string folder_;
    inline static std::string serverUrl_;
    std::string url_;
};

TEST_F(SharedStoreTest, AnyInstanceServesAnyRequestOfASession) {
    StartService({"--store", url_});
    auto second = StartSecond();
    auto onFirst = NewClient();
    HttpReply login = Login(*onFirst, "SN1", "good1");
    ASSERT_EQ('L', login.body[0]);
    auto onSecond = SameSession(*second, login);

    EXPECT_EQ("BFsecond file", onSecond->Post("/script/get.php", "f=1").body);
    EXPECT_EQ("BFfirst file", onFirst->Post("/script/get.php", "f=0").body);
    EXPECT_EQ(200, onFirst->Post("/script/logsetdir.php", "dir=run1").status);
    EXPECT_EQ(200, onSecond
                       ->PostMultipart("/script/logupload.php", {{"file", "log bytes", "scan.log"},
                                                                 {"name", "scan.log", ""}})
                       .status);
    EXPECT_EQ("log bytes", ReadFile(Data() / "logs" / "SN1" / "run1" / "scan.log"));
    // The list ended on one instance is ended on the other.
    EXPECT_EQ(200, onSecond->Post("/script/get.php", "f=-1").status);
    HttpReply ended = onFirst->Post("/script/get.php", "f=0");
    EXPECT_GE(ended.status, 400);
    EXPECT_NE(0u, ended.body.rfind("BF", 0));
    // Logins and their limits are checked against the one store.
    auto stranger = std::make_unique<HttpClient>(second->BaseUrl());
    EXPECT_EQ('I', Login(*stranger, "SN1", "wrong").body[0]);
    EXPECT_EQ('U', Login(*stranger, "SN2", "good2").body[0]);
}

TEST_F(SharedStoreTest, RegistrationOnOneInstanceIsSeenByAllAndByTheAdminCommands) {
    StartService({"--store", url_});
    auto second = StartSecond();
    auto onFirst = NewClient();
    HttpReply login = Login(*onFirst, "SN2", "good2");
    ASSERT_EQ('U', login.body[0]);
    auto onSecond = SameSession(*second, login);
    const std::string form =
        "name=4100&company=4200&distributor=4300&zip=00&address1=4400&address2=4500&phone=3200"
        "&fax=2000&email=6140622e6300&lang=en";
    EXPECT_EQ(" Done", onSecond->Post("/script/register.php", form).body);
    // Sent again to the other instance (a proxy's retry): still one registration.
    EXPECT_EQ(" Done", onFirst->Post("/script/register.php", form).body);
    EXPECT_EQ('P', Login(*onFirst, "SN2", "good2").body[0]);
    ProcessResult list = RunService({"account", "list", "--store", url_});
    EXPECT_NE(std::string::npos, list.out.find("SN2\tawaiting-confirmation")) << list.out;
    // serial, state, created, registrations, last registration
    std::istringstream row(list.out.substr(list.out.find("SN2\t")));
    std::string serial, state, created, registrations;
    std::getline(row, serial, '\t');
    std::getline(row, state, '\t');
    std::getline(row, created, '\t');
    std::getline(row, registrations, '\t');
    EXPECT_EQ("1", registrations) << list.out;
    ASSERT_EQ(0, RunService({"account", "confirm", "--store", url_, "SN2"}).exitCode);
    auto again = std::make_unique<HttpClient>(second->BaseUrl());
    EXPECT_EQ('L', Login(*again, "SN2", "good2").body[0]);
}

TEST_F(SharedStoreTest, AListAnInstanceDoesNotHaveIsNeverServedFromAnother) {
    StartService({"--store", url_});
    auto second = StartSecond();
    auto early = NewClient();
    HttpReply oldLogin = Login(*early, "SN1", "good1");
    ASSERT_EQ('L', oldLogin.body[0]);
    // Only the first instance reads the changed catalog.
    AddCardFile("A\\0.txt", "inserted");
    Service().Signal(SIGHUP);
    auto late = NewClient();
    HttpReply newLogin;
    ASSERT_TRUE(WaitFor([&] {
        newLogin = Login(*late, "SN1", "good1");
        return newLogin.body.size() == 4 + 3 * 284;
    }));
    // Both instances have the old list; only the first has the new one.
    EXPECT_EQ("BFfirst file", SameSession(*second, oldLogin)->Post("/script/get.php", "f=0").body);
    EXPECT_EQ("BFfirst file", early->Post("/script/get.php", "f=0").body);
    EXPECT_EQ("BFinserted", late->Post("/script/get.php", "f=0").body);
    HttpReply elsewhere = SameSession(*second, newLogin)->Post("/script/get.php", "f=0");
    EXPECT_EQ(403, elsewhere.status);
    EXPECT_NE(0u, elsewhere.body.rfind("BF", 0));
}

}  // namespace
}  // namespace zem::test
