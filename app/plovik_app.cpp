#include "app/plovik_app.h"

#include "app/card_lock.h"
#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "app/plovik_dlg.h"
#include "app/run_log.h"
#include "app/run_notes.h"
#include "app/status_dump.h"

namespace zem::app {

CPlovikApp::CPlovikApp(MainWindowJobs jobs, RunSettings settings)
    : jobs_(std::move(jobs)), settings_(std::move(settings)) {}

bool CPlovikApp::InitInstance(const std::vector<std::string>& arguments) {
    // Fixed before the first worker can start.
    UiLanguageId();

    CPlovikDlg window(jobs_);
    CCustomCommandLineInfo commandLine;
    commandLine.ParseCommandLine(arguments);
    if (commandLine.m_eFlag) {
        window.m_bFinishReplace = true;
        window.m_bAutoStart = true;
    }
    if (commandLine.m_bFlag || commandLine.m_qFlag) {
        window.m_bAutoStart = true;
        window.m_bBatch = true;
    }
    SetUnattended(commandLine.m_qFlag != 0);
    const char* mode = commandLine.m_qFlag ? "unattended" : window.m_bBatch ? "batch" : "window";
    std::unique_ptr<platform::InstanceLock> lock = LockCard(commandLine.m_eFlag != 0);
    if (!lock) {
        ShowMessage(msg::kAlreadyRunning, platform::kMbIconWarning);
        SetUnattended(false);
        exitCode_ = static_cast<int>(kExitAlreadyRunning);
        AppendRunLog(settings_.runLogPath, {.mode = mode,
                                            .service = settings_.sessions.serviceBaseUrl,
                                            .statusText = MessageText(msg::kAlreadyRunning),
                                            .notes = {},
                                            .exitCode = exitCode_});
        return false;
    }
    const int result = window.DoModal();
    // The card is free once the window has gone: a copy started right after may run.
    lock.reset();
    SetUnattended(false);
    // The batch run's window is closed with the job's code; other runs end as the user chose.
    exitCode_ = window.m_bBatch ? result : static_cast<int>(kExitDone);
    DumpStatusText(settings_.statusDumpPath, window.m_strStatus.str());
    AppendRunLog(settings_.runLogPath, {.mode = mode,
                                        .service = settings_.sessions.serviceBaseUrl,
                                        .statusText = window.m_strStatus.str(),
                                        .notes = RunNotes(),
                                        .exitCode = exitCode_});
    return false;
}

}  // namespace zem::app
