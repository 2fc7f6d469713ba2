#include "app/main_window_jobs.h"

#include "app/plovik_dlg.h"

namespace zem::app {

MainWindowJobs NotBuiltJobs() {
    return MainWindowJobs{
        .runUpdate = [](WorkerJob&) { return 0u; },
        .downloadManual = [](WorkerJob&) { return 0u; },
        .changeUserInfo = [](CPlovikDlg&) {},
        .restartClient =
            [](CPlovikDlg& window, platform::WParam wParam, platform::LParam) {
                if (wParam == 0) window.EndDialog(0);
            },
        .finishClientSwap = [] {},
    };
}

MainWindowJobs ProgramJobs() {
    return NotBuiltJobs();
}

}  // namespace zem::app
