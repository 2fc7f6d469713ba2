#include "app/main_window_jobs.h"

namespace zem::app {

MainWindowJobs NotBuiltJobs() {
    return MainWindowJobs{
        .runUpdate = [](WorkerJob&) { return 0u; },
        .downloadManual = [](WorkerJob&) { return 0u; },
        .changeUserInfo = [](MainWindow&) {},
        .restartClient =
            [](MainWindow& window, platform::WParam wParam, platform::LParam) {
                if (wParam == 0) window.Close(0);
            },
        .finishClientSwap = [] {},
    };
}

}  // namespace zem::app
