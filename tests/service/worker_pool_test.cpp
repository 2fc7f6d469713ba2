// The pool runs every job it was given, whether its threads were asleep, looking for work or
// busy, and from several threads at once; Shutdown runs what is queued.
#include "service/http/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zem::service {
namespace {

TEST(WorkerPoolTest, EveryJobRunsWhateverTheGapsBetweenThem) {
    // Gaps around the time a thread looks before it sleeps, so that jobs meet threads in
    // every state; a job lost between looking and sleeping would never run.
    const std::chrono::microseconds gaps[] = {
        std::chrono::microseconds(0), std::chrono::microseconds(30), std::chrono::microseconds(60),
        std::chrono::microseconds(200)};
    for (auto gap : gaps) {
        std::atomic<int> ran{0};
        constexpr int kSenders = 3, kJobs = 400;
        {
            WorkerPool pool(4);
            std::vector<std::thread> senders;
            for (int s = 0; s < kSenders; ++s) {
                senders.emplace_back([&] {
                    for (int i = 0; i < kJobs; ++i) {
                        pool.Enqueue([&] { ++ran; });
                        if (gap.count() > 0) std::this_thread::sleep_for(gap);
                    }
                });
            }
            for (std::thread& sender : senders) sender.join();
            // Without Shutdown: every job runs on its own, within a short while.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (ran < kSenders * kJobs && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(kSenders * kJobs, ran.load()) << gap.count() << " us";
        }
    }
}

// A thread that looks for work takes one job: a second job queued beside a long first one
// wakes a sleeping thread rather than waiting for the first to end.
TEST(WorkerPoolTest, AJobBesideALongOneDoesNotWaitForIt) {
    WorkerPool pool(2);
    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> warm{false}, second{false};
        pool.Enqueue([&] { warm = true; });
        while (!warm) std::this_thread::yield();
        // The thread that ran the first job is now looking for the next one.
        auto asked = std::chrono::steady_clock::now();
        pool.Enqueue([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        pool.Enqueue([&] { second = true; });
        while (!second && std::chrono::steady_clock::now() - asked < std::chrono::seconds(2)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(150))
            << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(320));  // the long job ends
    }
}

TEST(WorkerPoolTest, ShutdownRunsTheQueuedJobs) {
    std::atomic<int> ran{0};
    WorkerPool pool(1);
    pool.Enqueue([&] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    for (int i = 0; i < 10; ++i) pool.Enqueue([&] { ++ran; });
    pool.Shutdown();
    EXPECT_EQ(10, ran.load());
}

}  // namespace
}  // namespace zem::service
