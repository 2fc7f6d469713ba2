#include "app/main_window_jobs.h"

namespace zem::app {

MainWindowJobs NotBuiltJobs() {
    return MainWindowJobs{
        .runUpdate = [](WorkerJob&) { return 0u; },
        .downloadManual = [](WorkerJob&) { return 0u; },
        .changeUserInfo = [](MainWindow&) {},
        .restartClient =
            [](MainWindow& window, HandOver handOver, int exitCode) {
                if (handOver == HandOver::EndBatchRun) window.Close(exitCode);
            },
        .finishClientSwap = [] {},
    };
}

}  // namespace zem::app
