#include "program/program_jobs.h"

#include "account/change_user_info.h"
#include "device/manual_download.h"
#include "platform/system.h"
#include "update/self_update/start.h"
#include "update/self_update/swap.h"
#include "update/update_session.h"

namespace zem::program {

app::MainWindowJobs ProgramJobs() {
    app::MainWindowJobs jobs = app::NotBuiltJobs();
    jobs.runUpdate = [](app::WorkerJob& job) { return update::RunUpdate(job); };
    jobs.downloadManual = device::DownloadManual;
    jobs.changeUserInfo = account::OnChangeUserInfo;
    jobs.startNewClient = [](app::MainWindow& window, app::HandOver handOver) {
        update::self_update::StartNewClient(window, handOver);
    };
    jobs.finishClientSwap = [] { update::self_update::FinishClientSwap(platform::ModulePath()); };
    return jobs;
}

}  // namespace zem::program
