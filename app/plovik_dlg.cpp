#include "app/plovik_dlg.h"

#include "app/card_credentials.h"
#include "app/format_text.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "app/program_identity.h"
#include "app/progress_board.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "res/app_icon.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"
#include "text/utf8.h"

namespace zem::app {
namespace {

constexpr std::size_t kModulePathUnits = 254;

constexpr CaptionEntry kCaptions[] = {
    {res::IDC_EXIT, 2},
    {res::IDC_START_UPDATE, 3},
    {res::IDC_STATUS_LABEL, 4},
    {res::IDC_SERIAL_LABEL, 5},
    {res::IDC_PASSWORD_LABEL, 6},
    {res::IDC_NOTIFY, 7},
    {res::IDC_CHANGE_USER_INFO, 8},
    {res::IDC_DOWNLOAD_MANUAL, 9},
    {0, 0},
};

}  // namespace

CPlovikDlg::CPlovikDlg(MainWindowJobs jobs)
    : Dialog(res::MainDialogTemplate()), m_hIcon(res::kMainFrameIcon), m_jobs(std::move(jobs)) {}

CPlovikDlg::~CPlovikDlg() = default;

bool CPlovikDlg::OnInitDialog() {
    platform::TracePhase("window");
    m_statusSync.Reset();
    // A post lost with an earlier window must not hold back this one's.
    GetProgressBoard().statusHandOff.Clear();
    GetProgressBoard().fileHandOff.Clear();
    UpdateData(false);  // the framework's part: binds the controls
    SetIcon(m_hIcon);
    ReadCardCredentials(*this);
    m_szModulePath =
        text::CutToUtf16Units(text::ToValidUtf8(platform::ModulePath()), kModulePathUnits);
    SetFocusItem(res::IDC_START_UPDATE);
    SetTitleAndCaptions();
    m_bNotify = true;
    UpdateData(false);
    for (int id : res::kProgressControls) ShowItem(id, false);
    if (m_bFinishReplace && m_jobs.finishClientSwap) m_jobs.finishClientSwap();
    if (m_bAutoStart) OnStartUpdate();
    return false;  // the focus is set
}

void CPlovikDlg::SetTitleAndCaptions() {
    SetTitle(FormatText(GetMessageText(msg::kWindowTitle), kProductName, kProgramVersion));
    ApplyCaptionTable(kCaptions, *this);
}

void CPlovikDlg::UpdateData(bool saveAndValidate) {
    DoDataExchange(saveAndValidate);
}

void CPlovikDlg::DoDataExchange(bool saveAndValidate) {
    using namespace res;
    if (saveAndValidate) {
        // The box is read only when it may differ from the member: it can hold the whole
        // status of a long update.
        if (!m_statusSync.BoxHolds(*this, IDC_STATUS, m_strStatus))
            m_strStatus = GetItemText(IDC_STATUS);
        m_strSerial = GetItemText(IDC_SERIAL);
        m_strPassword = GetItemText(IDC_PASSWORD);
        m_bNotify = GetCheck(IDC_NOTIFY);
        m_strCount = GetItemText(IDC_COUNTER_TEXT);
        m_strFileProgress = GetItemText(IDC_FILE_TEXT);
    } else {
        m_statusSync.Show(*this, IDC_STATUS, m_strStatus);
        SetItemText(IDC_SERIAL, m_strSerial);
        SetItemText(IDC_PASSWORD, m_strPassword);
        SetCheck(IDC_NOTIFY, m_bNotify);
        SetItemText(IDC_COUNTER_TEXT, m_strCount);
        SetItemText(IDC_FILE_TEXT, m_strFileProgress);
    }
    m_progressCount.Attach(*this, IDC_COUNTER_BAR);
    m_progressFile.Attach(*this, IDC_FILE_BAR);
    m_editStatus.Attach(*this, IDC_STATUS);
}

void CPlovikDlg::OnCommand(int controlId) {
    if ((controlId == res::IDC_EXIT || controlId == platform::kIdCancel) && CancelRunningJob())
        return;
    switch (controlId) {
        case res::IDC_START_UPDATE:
            OnStartUpdate();
            break;
        case res::IDC_CHANGE_USER_INFO:
            if (m_jobs.changeUserInfo) m_jobs.changeUserInfo(*this);
            break;
        case res::IDC_DOWNLOAD_MANUAL:
            OnDownloadManual();
            break;
        default:
            Dialog::OnCommand(controlId);
            break;
    }
}

void CPlovikDlg::OnMessage(unsigned message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
        case WM_WORKER_DONE:
            OnWorkerDone();
            break;
        case WM_STATUS_UPDATE:
            OnStatusUpdate();
            break;
        case WM_FILE_PROGRESS:
            OnFileProgressUpdate();
            break;
        case WM_RESTART_CLIENT:
            OnHandOver(HandOverOf(wParam), static_cast<int>(lParam));
            break;
        default:
            break;
    }
}

void CPlovikDlg::OnHandOver(HandOver handOver, int exitCode) {
    if (handOver == HandOver::EndBatchRun) {
        if (m_jobs.endBatchRun) m_jobs.endBatchRun(*this, exitCode);
    } else if (m_jobs.startNewClient) {
        m_jobs.startNewClient(*this, handOver);
    }
}

}  // namespace zem::app
