// The work the main window starts. The window runs whatever it is given, so tests give it
// their own jobs and the program gives it the real ones.
#pragma once

#include <functional>

#include "app/hand_over.h"
#include "app/main_window.h"
#include "app/worker_job.h"
#include "platform/window_types.h"

namespace zem::app {

// Runs on a worker thread; returns the job's result (the thread's exit code).
using WorkerJobFunction = std::function<unsigned(WorkerJob& job)>;

struct MainWindowJobs {
    WorkerJobFunction runUpdate;       // "Start update"
    WorkerJobFunction downloadManual;  // "Download user manual"
    // Window thread.
    std::function<void(MainWindow& window)> changeUserInfo;  // "Change user info"
    std::function<void(MainWindow& window, HandOver handOver, int exitCode)>
        restartClient;                       // WM_RESTART_CLIENT
    std::function<void()> finishClientSwap;  // switch "e", during initialisation
};

// Jobs that are not built yet: they do nothing and report nothing, except that
// HandOver::EndBatchRun (the end of a batch run) closes the window with the exit code as its
// result.
MainWindowJobs NotBuiltJobs();

}  // namespace zem::app
