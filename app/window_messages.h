// The main window's own messages, posted by workers.
#pragma once

#include "platform/window_types.h"

namespace zem::app {

constexpr unsigned WM_WORKER_DONE = platform::kWmUser + 1;     // a job has ended
constexpr unsigned WM_STATUS_UPDATE = platform::kWmUser + 2;   // statusText or counter changed
constexpr unsigned WM_RESTART_CLIENT = platform::kWmUser + 3;  // wParam: app::HandOver
constexpr unsigned WM_FILE_PROGRESS = platform::kWmUser + 4;   // fileName, fileSize or percent

}  // namespace zem::app
