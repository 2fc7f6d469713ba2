#include "service/routes/login_guard.h"

#include <thread>

namespace zem::service {

namespace {

// Beyond this many remembered keys the expired ones are dropped, so that a stream of made-up
// serials cannot grow the tables without end.
constexpr std::size_t kPruneAbove = 100'000;

}  // namespace

LoginGuard::LoginGuard(const LoginLimits& limits) : limits_(limits) {
    if (limits_.concurrentHashes == 0) {
        limits_.concurrentHashes = std::max(1u, std::thread::hardware_concurrency());
    }
}

bool LoginGuard::Over(FailureTable& table, const std::string& key, std::size_t limit,
                      Clock::time_point now) {
    auto found = table.find(key);
    if (found == table.end()) return false;
    if (now - found->second.windowStart >= limits_.failureWindow) {
        table.erase(found);
        return false;
    }
    return limit != 0 && found->second.count >= limit;
}

void LoginGuard::Count(FailureTable& table, const std::string& key, Clock::time_point now) {
    if (table.size() > kPruneAbove) {
        for (auto it = table.begin(); it != table.end();) {
            it = now - it->second.windowStart >= limits_.failureWindow ? table.erase(it)
                                                                       : std::next(it);
        }
    }
    Failures& failures = table[key];
    if (failures.count == 0 || now - failures.windowStart >= limits_.failureWindow) {
        failures = {0, now};
    }
    ++failures.count;
}

bool LoginGuard::Blocked(const std::string& serial, const std::string& address) {
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(failuresMutex_);
    bool serialOver = Over(bySerial_, serial, limits_.failuresPerSerial, now);
    bool addressOver = Over(byAddress_, address, limits_.failuresPerAddress, now);
    return serialOver || addressOver;
}

void LoginGuard::RecordFailure(const std::string& serial, const std::string& address) {
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(failuresMutex_);
    Count(bySerial_, serial, now);
    Count(byAddress_, address, now);
}

void LoginGuard::RecordSuccess(const std::string& serial) {
    std::lock_guard<std::mutex> lock(failuresMutex_);
    bySerial_.erase(serial);
}

bool LoginGuard::AcquireHash() {
    std::unique_lock<std::mutex> lock(hashMutex_);
    bool free = hashFreed_.wait_for(lock, limits_.hashWait,
                                    [this] { return hashesRunning_ < limits_.concurrentHashes; });
    if (free) ++hashesRunning_;
    return free;
}

void LoginGuard::ReleaseHash() {
    {
        std::lock_guard<std::mutex> lock(hashMutex_);
        --hashesRunning_;
    }
    hashFreed_.notify_one();
}

}  // namespace zem::service
