// The one process-wide record through which workers hand text and counters to the main
// window, written only through JobReport and read by the window's handlers. A worker writes
// the fields and posts the matching message unless one of its kind is still waiting; the
// window thread lowers the flag first and then reads the latest values, so a change made
// after its reading is posted again and the last values always reach the window.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/shared_text.h"
#include "platform/window_handle.h"

namespace zem::app {

// Raised while a message of one kind is posted and not yet handled.
class PostedFlag {
  public:
    // Worker thread: true when it was lowered, so that the caller posts.
    bool Raise() { return raised_.exchange(1) == 0; }
    // Any thread.
    bool IsRaised() const { return raised_.load() != 0; }
    // Window thread, before it reads the board.
    void Clear() { raised_.store(0); }

  private:
    std::atomic<std::uint32_t> raised_{0};
};

struct ProgressBoard {
    // Written by one worker at a time, read by the window thread under their own locks.
    SharedStatusText statusText;
    SharedText counterUnit;
    SharedText fileName;

    std::atomic<std::int32_t> counterPos{0};
    std::atomic<std::int32_t> counterTotal{0};
    std::atomic<std::uint32_t> fileSize{0};  // 0: only the name is shown
    std::atomic<std::uint32_t> filePercent{0};

    PostedFlag statusHandOff;  // WM_STATUS_UPDATE
    PostedFlag fileHandOff;    // WM_FILE_PROGRESS
};

// Any thread. The process's board; it lives until the process ends, so a worker that
// outlives the window still finds it.
ProgressBoard& GetProgressBoard();

}  // namespace zem::app
