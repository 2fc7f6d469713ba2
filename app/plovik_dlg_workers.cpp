// Starting the worker jobs and getting the window back when they end.
#include <system_error>
#include <thread>

#include "app/append_status.h"
#include "app/exit_codes.h"
#include "app/messages.h"
#include "app/plovik_dlg.h"
#include "app/run_notes.h"
#include "res/control_ids.h"

namespace zem::app {
namespace {

// Disabled while a job runs, so that only one job runs at a time; Exit stays as Cancel.
constexpr int kInputControls[] = {
    res::IDC_START_UPDATE, res::IDC_SERIAL,           res::IDC_PASSWORD,
    res::IDC_NOTIFY,       res::IDC_CHANGE_USER_INFO, res::IDC_DOWNLOAD_MANUAL,
};

unsigned RunJob(WorkerJob& job, const WorkerJobFunction& run) {
    const unsigned result = run ? run(job) : 0;
    ShowQueuedStatus();  // the job's last lines are on the screen before its end
    return result;
}

}  // namespace

void CPlovikDlg::OnStartUpdate() {
    std::unique_ptr<WorkerJob> job = MakeJob();
    job->batch = m_bBatch;
    m_strFileProgress.clear();
    m_progressFile.SetPos(0);
    m_progressFile.SetRange(0, 100);
    EnableInputs(false);
    StartWorker("update", &CPlovikDlg::UpdateThreadProc, std::move(job), m_jobs.runUpdate);
}

void CPlovikDlg::OnDownloadManual() {
    std::unique_ptr<WorkerJob> job = MakeJob();
    m_strCount.clear();
    m_progressCount.SetPos(0);
    m_progressCount.SetRange(0, 100);
    EnableInputs(false);
    StartWorker("user manual", &CPlovikDlg::ManualThreadProc, std::move(job),
                m_jobs.downloadManual);
}

std::unique_ptr<WorkerJob> CPlovikDlg::MakeJob() {
    return std::make_unique<WorkerJob>(ReadInputs());
}

WorkerJob CPlovikDlg::ReadInputs() {
    WorkerJob job;
    UpdateData(true);  // the credentials and the check box as the user left them
    job.hWnd = Handle();
    job.serial = m_strSerial;
    job.password = m_strPassword;
    job.notify = m_bNotify;
    job.modulePath = m_szModulePath;
    return job;
}

void CPlovikDlg::ShowControl(int controlId, bool show) {
    ShowItem(controlId, show);
}

void CPlovikDlg::ShowStatus(const std::string& text) {
    m_strStatus = text;
    UpdateData(false);
}

void CPlovikDlg::Close(int result) {
    EndDialog(m_bRunFailed && result == static_cast<int>(kExitDone)
                  ? static_cast<int>(kExitUpdateFailed)
                  : result);
}

void CPlovikDlg::NoteRunFailed() {
    m_bRunFailed = true;
}

void CPlovikDlg::StartWorker(const char* name, ThreadProc proc, std::unique_ptr<WorkerJob> job,
                             const WorkerJobFunction& run) {
    NoteJob(name);
    m_runningJobCancel = job->cancel;
    SetItemText(res::IDC_EXIT, GetMessageText(msg::kCancelCaption));
    try {
        // Detached: the process ends with the window even while a job runs. The thread gets
        // its own copy of the job function and of the window handle.
        std::thread(proc, std::move(job), run).detach();
    } catch (const std::system_error&) {
        // No thread, no job: the window must not stay disabled for ever.
        OnWorkerDone();
    }
}

unsigned CPlovikDlg::UpdateThreadProc(std::unique_ptr<WorkerJob> job, WorkerJobFunction runUpdate) {
    const unsigned result = RunJob(*job, runUpdate);
    job->hWnd.Post(WM_WORKER_DONE);
    // The batch run's window closes with the job's result as the exit code.
    if (job->batch) job->Report().HandOver(HandOver::EndBatchRun, static_cast<int>(result));
    job.reset();
    return result;
}

unsigned CPlovikDlg::ManualThreadProc(std::unique_ptr<WorkerJob> job,
                                      WorkerJobFunction downloadManual) {
    const unsigned result = RunJob(*job, downloadManual);
    job->hWnd.Post(WM_WORKER_DONE);
    job.reset();
    return result;
}

bool CPlovikDlg::CancelRunningJob() {
    if (!m_runningJobCancel) return false;
    // Once is enough: the job ends at its next step, its questions unasked.
    m_runningJobCancel->store(true);
    EnableItem(res::IDC_EXIT, false);
    return true;
}

void CPlovikDlg::OnWorkerDone() {
    const bool cancelled = m_runningJobCancel && m_runningJobCancel->load();
    m_runningJobCancel.reset();
    if (cancelled) ShowStatus(m_strStatus.str() + MessageText(msg::kJobCancelled));
    SetItemText(res::IDC_EXIT, GetMessageText(msg::kExitCaption));
    EnableItem(res::IDC_EXIT, true);
    EnableInputs(true);
    // While the buttons were disabled the focus went to the status box; Enter belongs to the
    // default button again.
    SetFocusItem(res::IDC_START_UPDATE);
}

void CPlovikDlg::EnableInputs(bool enable) {
    for (int id : kInputControls) EnableItem(id, enable);
}

}  // namespace zem::app
