// How a worker shows text and progress in the main window.
#pragma once

#include <string_view>

#include "app/progress_board.h"
#include "app/worker_job.h"

namespace zem::app {

// Worker threads only (on the window thread it would wait for ever). Appends `text` as it is
// to the board's statusText, posts WM_STATUS_UPDATE and returns when the window has shown it.
// An empty text only publishes the board as it stands.
void AppendStatus(const WorkerJob& job, std::string_view text);

// Worker threads only. Raises `flag`, posts `message` to `window` and waits until the window
// thread has cleared the flag (or the window is gone).
void PostWithHandOff(const platform::WindowHandle& window, HandOffFlag& flag, unsigned message);

}  // namespace zem::app
