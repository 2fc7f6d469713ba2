// A fixed set of threads taking jobs in order. Enqueue from any thread; Shutdown runs the
// jobs already queued and joins. A thread that finished a job looks for the next one a
// moment before it sleeps, and a job that a looking thread will take wakes no other: under a
// steady load of short jobs the queue costs no wake-up per job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zem::service {

class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Enqueue(std::function<void()> job);
    void Shutdown();

  private:
    void Run();
    bool TakeLooking(std::function<void()>& job);
    bool TakeWaiting(std::function<void()>& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<std::size_t> queued_{0};
    std::atomic<std::size_t> looking_{0};
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zem::service
