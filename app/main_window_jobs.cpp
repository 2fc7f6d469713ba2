#include "app/main_window_jobs.h"

#include "app/plovik_dlg.h"
#include "platform/system.h"
#include "update/self_update.h"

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
    MainWindowJobs jobs = NotBuiltJobs();
    jobs.restartClient = [](CPlovikDlg& window, platform::WParam wParam, platform::LParam lParam) {
        update::OnRestartClient(window, wParam, lParam);
    };
    jobs.finishClientSwap = [] { update::FinishClientSwap(platform::ModulePath()); };
    return jobs;
}

}  // namespace zem::app
