#include "program/program_jobs.h"

#include "account/change_user_info.h"
#include "device/manual_download.h"
#include "platform/system.h"
#include "update/self_update.h"
#include "update/update_session.h"

namespace zem::program {

app::MainWindowJobs ProgramJobs() {
    app::MainWindowJobs jobs = app::NotBuiltJobs();
    jobs.runUpdate = [](app::WorkerJob& job) { return update::RunUpdate(job); };
    jobs.downloadManual = device::DownloadManual;
    jobs.changeUserInfo = account::OnChangeUserInfo;
    jobs.restartClient = [](app::MainWindow& window, platform::WParam wParam,
                            platform::LParam lParam) {
        update::OnRestartClient(window, wParam, lParam);
    };
    jobs.finishClientSwap = [] { update::FinishClientSwap(platform::ModulePath()); };
    return jobs;
}

}  // namespace zem::program
