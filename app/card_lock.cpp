#include "app/card_lock.h"

#include <cstdint>

#include "platform/system.h"

namespace zem::app {
namespace {

constexpr unsigned kWaitStepMs = 100;
constexpr unsigned kWaitSteps = 150;  // the old copy of a self-update ends within seconds

std::string Normalized(std::string folder) {
    for (char& c : folder) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    return folder;
}

// FNV-1a: a short, stable name; which card it is needs no secrecy.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string CardLockName(const std::string& cardFolder) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t hash = Fnv1a(Normalized(cardFolder));
    std::string name = "zem-card-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
    return name;
}

std::unique_ptr<platform::InstanceLock> LockCard(bool waitForPrevious) {
    const std::string name = CardLockName(platform::CurrentDirectory());
    std::unique_ptr<platform::InstanceLock> lock = platform::TryLockInstance(name);
    for (unsigned step = 0; !lock && waitForPrevious && step < kWaitSteps; ++step) {
        platform::SleepMilliseconds(kWaitStepMs);
        lock = platform::TryLockInstance(name);
    }
    return lock;
}

}  // namespace zem::app
