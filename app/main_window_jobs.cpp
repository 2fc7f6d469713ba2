#include "app/main_window_jobs.h"

namespace zem::app {

MainWindowJobs NotBuiltJobs() {
    return MainWindowJobs{
        .runUpdate = [](WorkerJob&) { return 0u; },
        .downloadManual = [](WorkerJob&) { return 0u; },
        .changeUserInfo = [](MainWindow&) {},
        .restartClient =
            [](MainWindow& window, platform::WParam wParam, platform::LParam lParam) {
                if (wParam == 0) window.Close(static_cast<int>(lParam));
            },
        .finishClientSwap = [] {},
    };
}

}  // namespace zem::app
