// Password checks in bounds: how many hashes run at once, and failed logins per serial and per
// address answered as wrong logins once over their limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "service/routes/login_guard.h"
#include "tests/service/raw_connection.h"
#include "tests/service/service_fixture.h"

namespace zem::service {
namespace {

using std::chrono::milliseconds;

TEST(LoginGuardTest, FailuresBlockTheirSerialAndAddressUntilTheWindowPasses) {
    LoginLimits limits;
    limits.failuresPerSerial = 3;
    limits.failuresPerAddress = 5;
    limits.failureWindow = std::chrono::seconds(1);
    LoginGuard guard(limits);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(guard.Blocked("SN1", "10.0.0.1")) << i;
        guard.RecordFailure("SN1", "10.0.0.1");
    }
    EXPECT_TRUE(guard.Blocked("SN1", "10.0.0.2"));
    EXPECT_FALSE(guard.Blocked("SN2", "10.0.0.1"));
    guard.RecordFailure("SN2", "10.0.0.1");
    guard.RecordFailure("SN3", "10.0.0.1");
    EXPECT_TRUE(guard.Blocked("SN4", "10.0.0.1"));
    EXPECT_FALSE(guard.Blocked("SN4", "10.0.0.2"));
    std::this_thread::sleep_for(milliseconds(1100));
    EXPECT_FALSE(guard.Blocked("SN1", "10.0.0.1"));
}

TEST(LoginGuardTest, ASuccessClearsOnlyItsSerial) {
    LoginLimits limits;
    limits.failuresPerSerial = 2;
    LoginGuard guard(limits);
    guard.RecordFailure("SN1", "a");
    guard.RecordSuccess("SN1");
    guard.RecordFailure("SN1", "a");
    EXPECT_FALSE(guard.Blocked("SN1", "a"));
    guard.RecordFailure("SN1", "a");
    EXPECT_TRUE(guard.Blocked("SN1", "a"));
}

TEST(LoginGuardTest, HashesRunAtMostTheirBoundAtOnceAndWaitersTimeOut) {
    LoginLimits limits;
    limits.concurrentHashes = 2;
    limits.hashWait = milliseconds(5000);
    LoginGuard guard(limits);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            HashSlot slot(guard);
            ASSERT_TRUE(slot.Held());
            int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(milliseconds(20));
            --running;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(2, most.load());

    limits.concurrentHashes = 1;
    limits.hashWait = milliseconds(50);
    LoginGuard single(limits);
    HashSlot first(single);
    HashSlot second(single);
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(second.Held());
}

class LoginLimitsTest : public zem::test::ServiceTest {};

TEST_F(LoginLimitsTest, OverTheLimitEvenTheRightPasswordIsAWrongLogin) {
    AddAccount("SN1", "good1", true);
    AddAccount("SN2", "good2", true);
    AddAccount("SN3", "good3", true);
    StartService({"--login-fail-limit", "3", "--login-fail-limit-address", "5"});
    auto tool = NewClient();
    for (int i = 0; i < 3; ++i) EXPECT_EQ('I', Login(*tool, "SN1", "wrong").body[0]) << i;
    EXPECT_EQ('I', Login(*tool, "SN1", "good1").body[0]);
    EXPECT_EQ('L', Login(*tool, "SN2", "good2").body[0]);
    // Two more failures from this address reach its limit: every serial is refused here ...
    EXPECT_EQ('I', Login(*tool, "SN2", "wrong").body[0]);
    EXPECT_EQ('I', Login(*tool, "NOSUCH", "wrong").body[0]);
    EXPECT_EQ('I', Login(*tool, "SN3", "good3").body[0]);
    // ... and still served from another address.
    zem::test::RawConnection other(Service().Port(), "127.5.0.2");
    other.Send(
        zem::test::FormRequest("/script/update.php", "serial=SN3&pwd=good3&clientversion=340"));
    std::string answer = other.ReadAnswer(milliseconds(5000));
    EXPECT_NE(std::string::npos, answer.find("\r\n\r\nL")) << answer.substr(0, 200);
}

}  // namespace
}  // namespace zem::service
