#include "update/self_update/swap.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/system.h"

namespace zem::update::self_update {
namespace {

// The old program is usually still ending when the new one starts.
constexpr std::uint64_t kRenameBudgetMs = 500;
constexpr std::uint64_t kRenameRetryMs = 10;
constexpr std::size_t kShortestModulePath = 7;
// Windows keeps the old program's file while that program still runs, which it does for a
// moment after starting this one: the deletion waits for it, but not for ever.
constexpr std::uint64_t kDeleteBudgetMs = 3000;
constexpr unsigned kDeleteRetryMs = 50;

// Tries again after a short pause until the budget counted from `start` is spent; the first
// attempt is always made.
bool RenameWithin(const std::string& from, const std::string& to, std::uint64_t start) {
    for (;;) {
        if (platform::RenameNoReplace(from, to)) return true;
        const std::uint64_t spent = platform::TickCount64() - start;
        if (spent >= kRenameBudgetMs) return false;
        platform::SleepMilliseconds(static_cast<unsigned>(
            std::min<std::uint64_t>(kRenameRetryMs, kRenameBudgetMs - spent)));
    }
}

bool DeleteWithin(const std::string& path) {
    const std::uint64_t start = platform::TickCount64();
    for (;;) {
        if (platform::DeleteFileAt(path) || !platform::PathExists(path)) return true;
        if (platform::TickCount64() - start >= kDeleteBudgetMs) return false;
        platform::SleepMilliseconds(kDeleteRetryMs);
    }
}

}  // namespace

void FinishClientSwap(const std::string& modulePath) {
    if (modulePath.size() < kShortestModulePath) return;
    // The program runs from the working directory, so its file name is found there.
    const std::string own = modulePath.substr(modulePath.find_last_of("\\/") + 1);
    if (own == kClientName) return;
    const std::uint64_t start = platform::TickCount64();
    if (!RenameWithin(kClientName, kOldClientName, start)) return;
    if (!RenameWithin(own, kClientName, start)) {
        platform::RenameNoReplace(kOldClientName, kClientName);
        return;
    }
    // Should this fail, the file stays until a later swap or the user removes it.
    DeleteWithin(kOldClientName);
}

}  // namespace zem::update::self_update
