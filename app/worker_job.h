// What a button handler gives to a worker thread: copies of the window's values, so that the
// worker never touches the window's objects. Owned by the thread procedure.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/job_report.h"
#include "platform/window_handle.h"

namespace zem::app {

struct WorkerJob {
    platform::WindowHandle hWnd;  // the main window: target of every post
    std::string serial;
    std::string password;
    std::string modulePath;  // at most 254 UTF-16 units
    bool notify = false;
    bool batch = false;  // set only by the update button; the manual job ignores it
    // Raised by the window when the user cancels the job; the job's requests end and its
    // questions are no longer asked.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);

    bool Cancelled() const { return cancel->load(); }
    // What the job tells the window goes this way.
    JobReport Report() const { return JobReport(hWnd, cancel); }
};

}  // namespace zem::app
