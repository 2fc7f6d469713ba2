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

// The end of a batch run: after a short pause for the worker's last posts, the window closes
// with the job's exit code as its result. Window thread.
void EndBatchRun(MainWindow& window, int exitCode);

struct MainWindowJobs {
    WorkerJobFunction runUpdate;       // "Start update"
    WorkerJobFunction downloadManual;  // "Download user manual"
    // Window thread.
    std::function<void(MainWindow& window)> changeUserInfo;  // "Change user info"
    // WM_RESTART_CLIENT asking for a new client (every HandOver but EndBatchRun).
    std::function<void(MainWindow& window, HandOver handOver)> startNewClient;
    // WM_RESTART_CLIENT with HandOver::EndBatchRun: the batch run's ordinary end.
    std::function<void(MainWindow& window, int exitCode)> endBatchRun = EndBatchRun;
    std::function<void()> finishClientSwap;  // switch "e", during initialisation
};

// Jobs that are not built yet: they do nothing and report nothing; a batch run still ends.
MainWindowJobs NotBuiltJobs();

}  // namespace zem::app
