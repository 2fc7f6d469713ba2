#include "app/main_window_jobs.h"

#include "account/change_user_info.h"
#include "app/plovik_dlg.h"
#include "device/manual_download.h"
#include "update/batch_end.h"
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
    jobs.restartClient = [](CPlovikDlg& window, platform::WParam wParam, platform::LParam) {
        if (wParam == 0) update::EndBatchRun(window);
    };
    return jobs;
}

}  // namespace zem::app
