// The one process-wide record through which workers hand text and counters to the main
// window. A worker writes the fields, raises a hand-off flag and posts; the window thread
// copies what it shows and clears the flag; only then does the worker write again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/status_text.h"
#include "platform/window_handle.h"

namespace zem::app {

// A hand-off between one worker and the window thread.
class HandOffFlag {
  public:
    // Worker thread, before posting.
    void Raise();
    // Any thread.
    bool IsRaised() const;
    // Window thread, after copying what it shows: lets the waiting worker go on.
    void Clear();
    // Worker thread. Waits until the window thread has cleared the flag; false (and the flag
    // cleared) when `window` is gone first, since no one would ever clear it then.
    bool WaitCleared(const platform::WindowHandle& window);

  private:
    std::atomic<std::uint32_t> raised_{0};
    std::mutex mutex_;  // only for sleeping on cleared_
    std::condition_variable cleared_;
};

struct ProgressBoard {
    // Written by workers between hand-offs; read by the window thread only while the
    // matching flag is raised.
    StatusText statusText;
    std::string counterUnit;
    std::string fileName;

    // Progress callbacks post some updates without a hand-off, so the numbers are atomic.
    std::atomic<std::int32_t> counterPos{0};
    std::atomic<std::int32_t> counterTotal{0};
    std::atomic<std::uint32_t> fileSize{0};  // 0: only the name is shown
    std::atomic<std::uint32_t> filePercent{0};

    HandOffFlag statusHandOff;  // WM_STATUS_UPDATE
    HandOffFlag fileHandOff;    // WM_FILE_PROGRESS
};

// Any thread. The process's board; it lives until the process ends, so a worker that
// outlives the window still finds it.
ProgressBoard& GetProgressBoard();

}  // namespace zem::app
