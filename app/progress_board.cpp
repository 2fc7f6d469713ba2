#include "app/progress_board.h"

#include <chrono>

namespace zem::app {
namespace {

// How often a waiting worker looks whether the window is still there.
constexpr auto kWindowCheckInterval = std::chrono::milliseconds(50);

}  // namespace

void HandOffFlag::Raise() {
    raised_.store(1, std::memory_order_release);
}

bool HandOffFlag::IsRaised() const {
    return raised_.load(std::memory_order_acquire) != 0;
}

void HandOffFlag::Clear() {
    {
        // Under the lock, so that a worker between its check and its sleep cannot miss it.
        std::lock_guard lock(mutex_);
        raised_.store(0, std::memory_order_release);
    }
    cleared_.notify_all();
}

bool HandOffFlag::WaitCleared(const platform::WindowHandle& window) {
    std::unique_lock lock(mutex_);
    while (IsRaised()) {
        if (!window.IsWindow()) {
            raised_.store(0, std::memory_order_release);
            return false;
        }
        cleared_.wait_for(lock, kWindowCheckInterval);
    }
    return true;
}

ProgressBoard& GetProgressBoard() {
    // Never destroyed: a detached worker may still use it while the process ends.
    static ProgressBoard* board = new ProgressBoard;
    return *board;
}

}  // namespace zem::app
