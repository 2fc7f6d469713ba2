#include "app/main_window_jobs.h"

#include "platform/system.h"
#include "platform/trace.h"

namespace zem::app {
namespace {

// Gives the worker's last posts time to settle before the window goes.
constexpr unsigned kPauseBeforeEndMs = 200;

}  // namespace

void EndBatchRun(MainWindow& window, int exitCode) {
    platform::TracePhase("pause");
    platform::SleepMilliseconds(kPauseBeforeEndMs);
    window.Close(exitCode);
}

MainWindowJobs NotBuiltJobs() {
    return MainWindowJobs{
        .runUpdate = [](WorkerJob&) { return 0u; },
        .downloadManual = [](WorkerJob&) { return 0u; },
        .changeUserInfo = [](MainWindow&) {},
        .startNewClient = [](MainWindow&, HandOver) {},
        .finishClientSwap = [] {},
    };
}

}  // namespace zem::app
