#include "app/main_window_jobs.h"

#include "account/change_user_info.h"
#include "app/plovik_dlg.h"
#include "device/manual_download.h"
#include "platform/system.h"
#include "update/self_update.h"
#include "update/update_session.h"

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
    jobs.runUpdate = [](WorkerJob& job) { return update::RunUpdate(job); };
    jobs.downloadManual = device::DownloadManual;
    jobs.changeUserInfo = account::OnChangeUserInfo;
    jobs.restartClient = [](CPlovikDlg& window, platform::WParam wParam, platform::LParam lParam) {
        update::OnRestartClient(window, wParam, lParam);
    };
    jobs.finishClientSwap = [] { update::FinishClientSwap(platform::ModulePath()); };
    return jobs;
}

}  // namespace zem::app
