// The account commands, and what they leave in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

class AdminTest : public ServiceTest {
  protected:
    ProcessResult Account(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"account"});
        args.insert(args.begin() + 2, {"--data", Data().string()});
        return RunService(args, input);
    }
};

TEST_F(AdminTest, AddConfirmAndList) {
    EXPECT_EQ(0, Account({"add", "SN-1", "first-password"}).exitCode);
    EXPECT_EQ(0, Account({"add", "SN.2", "second", "--registered"}).exitCode);
    EXPECT_EQ(0, Account({"add", "SN3", "-"}, "from-stdin\n").exitCode);

    ProcessResult list = Account({"list"});
    ASSERT_EQ(0, list.exitCode) << list.err;
    EXPECT_NE(std::string::npos, list.out.find("SN-1\tunregistered\t"));
    EXPECT_NE(std::string::npos, list.out.find("SN.2\tconfirmed\t"));
    EXPECT_NE(std::string::npos, list.out.find("SN3\tunregistered\t"));

    ProcessResult refusedConfirm = Account({"confirm", "SN-1"});
    EXPECT_EQ(1, refusedConfirm.exitCode);  // nothing registered to confirm
    EXPECT_NE(std::string::npos, refusedConfirm.err.find("has not registered"));
    EXPECT_EQ(1, Account({"confirm", "SN9"}).exitCode);
    EXPECT_EQ(1, Account({"add", "SN-1", "again"}).exitCode);
    for (const char* serial : {"", "-lead", "../x", "a b", "SN/1"}) {
        EXPECT_EQ(1, Account({"add", serial, "pw"}).exitCode) << serial;
    }
    EXPECT_EQ(1, Account({"add", "SN4", "-"}, "").exitCode);

    // The store holds salted hashes only: no password appears in its files.
    std::string store;
    for (const auto& entry : std::filesystem::directory_iterator(Data())) {
        if (entry.is_regular_file()) store += ReadFile(entry.path());
    }
    ASSERT_FALSE(store.empty());
    for (const char* password : {"first-password", "second", "from-stdin"}) {
        EXPECT_EQ(std::string::npos, store.find(password)) << password;
    }

    // The password read from standard input logs in.
    AddCardFile("x.txt", "x");
    Account({"add", "SN5", "-", "--registered"}, "piped\n");
    StartService();
    auto tool = NewClient();
    EXPECT_EQ('L', Login(*tool, "SN5", "piped").body[0]);
    EXPECT_EQ('U', Login(*tool, "SN3", "from-stdin").body[0]);
}

TEST_F(AdminTest, ConcurrentAddsOnAFreshStoreAllSucceed) {
    // The first adds race to create the database; each must wait for the others.
    std::vector<std::thread> adders;
    std::vector<int> codes(32, -1);
    for (size_t i = 0; i < codes.size(); ++i) {
        adders.emplace_back([&, i] {
            codes[i] = Account({"add", "T" + std::to_string(i), "pw"}).exitCode;
        });
    }
    for (std::thread& adder : adders) adder.join();
    EXPECT_EQ(std::vector<int>(codes.size(), 0), codes);
    ProcessResult list = Account({"list"});
    EXPECT_EQ(codes.size() + 1,
              static_cast<size_t>(std::count(list.out.begin(), list.out.end(), '\n')));
}

TEST_F(AdminTest, BadCommandLinesAreRefused) {
    const std::vector<std::string> lines[] = {
        {"account", "add", "SN1", "pw"},  // no --data
        {"account", "remove", "--data", "d", "SN1"},
        {"account", "add", "--data", "d", "SN1"},
        {"--catalog", "c", "--data", "d"},  // no --listen
        {"--catalog", "c", "--data", "d", "--listen", "127.0.0.1"},
        {"--catalog", "c", "--data", "d", "--listen", "127.0.0.1:70000"},
        {"--catalog", "c", "--data", "d", "--listen", "127.0.0.1:0", "--site-url", "https://x"},
    };
    for (const auto& line : lines) {
        ProcessResult result = RunService(line);
        EXPECT_EQ(2, result.exitCode) << testing::PrintToString(line);
        EXPECT_NE(std::string::npos, result.err.find("usage:"));
    }
}

}  // namespace
}  // namespace zem::test
