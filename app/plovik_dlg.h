// The main window: credentials, status box, progress controls and the buttons that start the
// program's jobs. Jobs run on worker threads and report through their JobReport, which the
// handlers here read back; everything here runs on the window thread unless said otherwise.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/dialog_controls.h"
#include "app/main_window.h"
#include "app/main_window_jobs.h"
#include "app/status_box_sync.h"
#include "app/status_text.h"
#include "app/window_messages.h"
#include "app/worker_job.h"
#include "platform/dialog.h"

namespace zem::app {

class CPlovikDlg : public platform::Dialog, public MainWindow {
  public:
    explicit CPlovikDlg(MainWindowJobs jobs = NotBuiltJobs());
    ~CPlovikDlg() override;

    // The data exchange: true reads the controls into the members, false shows the members.
    void UpdateData(bool saveAndValidate);

    // IDC_START_UPDATE, and initialisation when m_bAutoStart is set.
    void OnStartUpdate();
    // IDC_DOWNLOAD_MANUAL.
    void OnDownloadManual();

    // Worker threads: run the job, post WM_WORKER_DONE (and in batch mode WM_RESTART_CLIENT
    // with wParam 0 and the job's result, app/exit_codes.h, as lParam), free the job, return
    // its result.
    static unsigned UpdateThreadProc(std::unique_ptr<WorkerJob> job, WorkerJobFunction runUpdate);
    static unsigned ManualThreadProc(std::unique_ptr<WorkerJob> job,
                                     WorkerJobFunction downloadManual);

    // MainWindow, for the jobs of the window thread.
    WorkerJob ReadInputs() override;
    void ShowControl(int controlId, bool show) override;
    void ShowStatus(const std::string& text) override;
    void Close(int result) override;
    void NoteRunFailed() override;

    platform::IconHandle m_hIcon;  // the application icon
    StatusText m_strStatus;
    std::string m_strSerial;
    std::string m_strPassword;
    bool m_bNotify = false;
    ProgressBarControl m_progressCount;
    ProgressBarControl m_progressFile;
    std::string m_strCount;
    std::string m_strFileProgress;
    EditControl m_editStatus;
    bool m_bFinishReplace = false;
    bool m_bAutoStart = false;
    bool m_bBatch = false;
    bool m_bRunFailed = false;   // a step on the window thread failed (a refused new client)
    std::string m_szModulePath;  // at most 254 UTF-16 units

  protected:
    bool OnInitDialog() override;
    void OnCommand(int controlId) override;
    void OnMessage(unsigned message, platform::WParam wParam, platform::LParam lParam) override;
    virtual void DoDataExchange(bool saveAndValidate);

  private:
    void OnWorkerDone();
    void OnStatusUpdate();
    void OnFileProgressUpdate();
    // WM_RESTART_CLIENT: the batch run's end, or a new client's start.
    void OnHandOver(HandOver handOver, int exitCode);
    void SetTitleAndCaptions();
    std::unique_ptr<WorkerJob> MakeJob();
    void EnableInputs(bool enable);
    // While a job runs Exit reads Cancel; it, Escape and the close box cancel the job, and the
    // window goes back to idle when the job has ended.
    bool CancelRunningJob();
    using ThreadProc = unsigned (*)(std::unique_ptr<WorkerJob>, WorkerJobFunction);
    // `name` heads the job's lines in the run log.
    void StartWorker(const char* name, ThreadProc proc, std::unique_ptr<WorkerJob> job,
                     const WorkerJobFunction& run);

    MainWindowJobs m_jobs;
    StatusBoxSync m_statusSync;
    std::shared_ptr<std::atomic<bool>> m_runningJobCancel;  // null while no job runs
};

}  // namespace zem::app
