#include "program/program_jobs.h"

#include "account/change_user_info.h"
#include "device/manual_download.h"
#include "platform/system.h"
#include "update/self_update/self_update.h"
#include "update/update_session.h"

namespace zem::program {

app::MainWindowJobs ProgramJobs() {
    app::MainWindowJobs jobs = app::NotBuiltJobs();
    jobs.runUpdate = [](app::WorkerJob& job) { return update::RunUpdate(job); };
    jobs.downloadManual = device::DownloadManual;
    jobs.changeUserInfo = account::OnChangeUserInfo;
    jobs.restartClient = [](app::MainWindow& window, app::HandOver handOver, int exitCode) {
        update::self_update::OnRestartClient(window, handOver, exitCode);
    };
    jobs.finishClientSwap = [] { update::self_update::FinishClientSwap(platform::ModulePath()); };
    return jobs;
}

}  // namespace zem::program
