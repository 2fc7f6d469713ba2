#include "service/http/worker_pool.h"

#include <chrono>

namespace zem::service {

namespace {

// How long a thread looks for a next job before it sleeps: a few requests' time, short
// against the wake-up it saves.
constexpr auto kLookFor = std::chrono::microseconds(50);

}  // namespace

WorkerPool::WorkerPool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    Shutdown();
}

// Each thread that is looking takes one job: a sleeping one is woken for every job beyond
// them. One that stops looking without a job reads the queue again before it sleeps.
void WorkerPool::Enqueue(std::function<void()> job) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        ++queued_;
        wake = queued_.load() > looking_.load();
    }
    if (wake) wake_.notify_one();
}

void WorkerPool::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

bool WorkerPool::TakeLooking(std::function<void()>& job) {
    ++looking_;
    auto until = std::chrono::steady_clock::now() + kLookFor;
    while (std::chrono::steady_clock::now() < until) {
        if (queued_.load() == 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (jobs_.empty()) continue;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        --queued_;
        --looking_;  // with the lock held: the next Enqueue counts this thread as busy
        return true;
    }
    --looking_;
    return false;
}

// False once the pool stops with nothing left to run.
bool WorkerPool::TakeWaiting(std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    --queued_;
    return true;
}

void WorkerPool::Run() {
    std::function<void()> job;
    while (TakeLooking(job) || TakeWaiting(job)) {
        job();
        job = nullptr;
    }
}

}  // namespace zem::service
