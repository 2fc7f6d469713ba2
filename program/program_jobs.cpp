#include "program/program_jobs.h"

#include "account/change_user_info.h"
#include "device/manual_download.h"
#include "platform/system.h"
#include "update/self_update/start.h"
#include "update/self_update/swap.h"
#include "update/update_session.h"

namespace zem::program {

app::MainWindowJobs ProgramJobs(const app::RunSettings& settings) {
    app::MainWindowJobs jobs = app::NotBuiltJobs();
    jobs.runUpdate = [settings](app::WorkerJob& job) { return update::RunUpdate(job, settings); };
    jobs.downloadManual = [sessions = settings.sessions](app::WorkerJob& job) {
        return device::DownloadManual(job, sessions);
    };
    jobs.changeUserInfo = [sessions = settings.sessions](app::MainWindow& window) {
        account::OnChangeUserInfo(window, sessions);
    };
    jobs.startNewClient = [trust = update::self_update::ClientTrustOf(settings)](
                              app::MainWindow& window, app::HandOver handOver) {
        update::self_update::StartNewClient(window, handOver, trust);
    };
    jobs.finishClientSwap = [] { update::self_update::FinishClientSwap(platform::ModulePath()); };
    return jobs;
}

}  // namespace zem::program
