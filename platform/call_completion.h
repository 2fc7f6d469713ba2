// The wait of a caller whose call runs on the window thread. Shared by the UI implementations.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zem::platform {

// Wakes the waiting caller when the queued call has run, or when the queue dropped it (the
// window went away first), so that no worker waits for ever.
class CallCompletion {
  public:
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

// Finishes the completion when the queued call is destroyed, run or not. Made once, in
// place: a copy's destruction would release the caller too early.
class FinishOnDestruction {
  public:
    explicit FinishOnDestruction(std::shared_ptr<CallCompletion> completion)
        : completion_(std::move(completion)) {}
    FinishOnDestruction(const FinishOnDestruction&) = delete;
    FinishOnDestruction& operator=(const FinishOnDestruction&) = delete;
    ~FinishOnDestruction() { completion_->Finish(); }

  private:
    std::shared_ptr<CallCompletion> completion_;
};

}  // namespace zem::platform
