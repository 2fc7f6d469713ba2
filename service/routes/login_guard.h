// Keeps password checks in bounds: at most one PBKDF2 per core runs at once (the others wait
// their turn, up to a timeout), and a serial or an address with too many failed logins in a
// window is refused without the hash work until the window has passed. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zem::service {

struct LoginLimits {
    std::size_t concurrentHashes = 0;  // 0: the number of cores
    std::chrono::milliseconds hashWait{10000};
    std::size_t failuresPerSerial = 10;
    std::size_t failuresPerAddress = 100;
    std::chrono::seconds failureWindow{900};
};

class LoginGuard {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LoginGuard(const LoginLimits& limits);

    // Whether the serial or the address is over its limit of failures now.
    bool Blocked(const std::string& serial, const std::string& address);
    void RecordFailure(const std::string& serial, const std::string& address);
    void RecordSuccess(const std::string& serial);

    // Waits for a hash slot; false when none came free in time.
    bool AcquireHash();
    void ReleaseHash();

  private:
    struct Failures {
        std::size_t count = 0;
        Clock::time_point windowStart;
    };
    using FailureTable = std::unordered_map<std::string, Failures>;
    bool Over(FailureTable& table, const std::string& key, std::size_t limit,
              Clock::time_point now);
    void Count(FailureTable& table, const std::string& key, Clock::time_point now);

    LoginLimits limits_;
    std::mutex failuresMutex_;
    FailureTable bySerial_;
    FailureTable byAddress_;
    std::mutex hashMutex_;
    std::condition_variable hashFreed_;
    std::size_t hashesRunning_ = 0;
};

// Holds a hash slot for its lifetime when it got one.
class HashSlot {
  public:
    explicit HashSlot(LoginGuard& guard) : guard_(guard), held_(guard.AcquireHash()) {}
    ~HashSlot() {
        if (held_) guard_.ReleaseHash();
    }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;
    bool Held() const { return held_; }

  private:
    LoginGuard& guard_;
    bool held_;
};

}  // namespace zem::service
