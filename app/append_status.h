// How a worker shows text and progress in the main window.
#pragma once

#include <string_view>

#include "app/progress_board.h"
#include "app/worker_job.h"

namespace zem::app {

// Worker threads only. Appends `text` as it is to the board's statusText and makes sure a
// WM_STATUS_UPDATE is on its way; returns at once; the window shows the lines in order. An
// empty text only publishes the board as it stands.
void AppendStatus(const WorkerJob& job, std::string_view text);
void AppendStatus(const platform::WindowHandle& window, std::string_view text);

// Any thread. Posts `message` to `window` unless one guarded by `flag` is still waiting to be
// handled: the window reads the latest values when it handles that one.
void PostCoalesced(const platform::WindowHandle& window, PostedFlag& flag, unsigned message);

// Worker threads, before a message box or a dialog and at the end of a job: returns when the
// window has taken every status line queued so far, so that the screen shows them first. At
// once on the window thread and when the window is gone.
void ShowQueuedStatus();

}  // namespace zem::app
