// The run around the loop: taking the list, the log upload, the preparation, the updater
// check, and the wind-up with the closing notice, the stylesheet and the outcome.
#include "update/file_list_run.h"

#include <algorithm>
#include <string>

#include "app/append_status.h"
#include "app/format_text.h"
#include "app/window_messages.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "res/control_ids.h"
#include "update/card_file_judge.h"
#include "update/download_loop.h"
#include "update/file_list.h"
#include "update/log_upload_step.h"
#include "update/report_stylesheet.h"
#include "update/session_messages.h"

namespace zem::update {
namespace {

constexpr int kProgressControls[] = {res::IDC_COUNTER_BAR, res::IDC_COUNTER_TEXT, res::IDC_FILE_BAR,
                                     res::IDC_FILE_TEXT};

std::uint64_t LargestReply(const std::vector<UpdateFileRecord>& records) {
    std::uint64_t largest = 0;
    for (const auto& record : records) largest = std::max<std::uint64_t>(largest, record.size);
    return largest + kFilePrefixBytes;
}

}  // namespace

FileListRun::FileListRun(const app::WorkerJob& job, net::HttpSession& session)
    : job_(job), session_(session), board_(app::GetProgressBoard()) {}

unsigned FileListRun::Run(AnswerCopy answer) {
    if (!TakeList(std::move(answer))) return result_;
    UploadLogs();
    Prepare();
    CheckUpdater();
    Loop();
    WindUp();
    if (stylesheetBegun_) InstallReportStylesheet();
    Outcome();
    return result_;
}

bool FileListRun::TakeList(AnswerCopy answer) {
    switch (CheckFileListAnswer(answer.Bytes())) {
        case FileListVerdict::TooShort:
            ShowMessage(msg::kInvalidResponse, platform::kMbIconWarning);
            return false;
        case FileListVerdict::LengthMismatch:
            ShowText(app::FormatText("%s (#2)", MessageText(msg::kInvalidResponse).c_str()),
                     platform::kMbIconWarning);
            return false;
        default:
            break;
    }
    board_.counterTotal =
        static_cast<std::int32_t>((answer.Bytes().size() - kFileListHeaderBytes) / kRecordBytes);
    FileList list = ParseFileListAnswer(answer.Bytes());
    if (list.verdict == FileListVerdict::NoMemory) {
        ShowText(kNoMemoryForTable);
        result_ = 1;
        return false;
    }
    records_ = std::move(list.records);
    answer.Release();
    return true;
}

void FileListRun::UploadLogs() {
    UploadCardLogs(job_, session_);
}

void FileListRun::Prepare() {
    verDat_ = VerDatIndex::Load(records_);
    maxReplyBytes_ = LargestReply(records_);
    downloads_ = 0;
    const app::WorkerJob& job = job_;
    session_.SetProgressCallback(
        [&job](std::int64_t total, std::int64_t now, std::int64_t upTotal, std::int64_t upNow) {
            return OnFileProgress(job, total, now, upTotal, upNow);
        });
    for (int id : kProgressControls) job_.hWnd.ShowItem(id, true);
}

void FileListRun::CheckUpdater() {
    updaterEntry_ = FindUpdaterEntry(records_);
    if (!updaterEntry_ || IsRunningProgramCurrent(records_[*updaterEntry_])) return;
    platform::DeleteFileAt(std::string(kUpdaterEntryName));
    updaterMode_ = true;
    AppendMessage(job_, msg::kDownloadingClient);
    KeepInstalledRecords(records_, *updaterEntry_, verDat_);
}

void FileListRun::WindUp() {
    PrepareGetRequest(session_, net::kClosingNotice);
    session_.SetReplyLimit(kNoticeReplyLimit);
    session_.Perform();  // the service only needs to hear it
}

void FileListRun::Outcome() {
    if (failed_) {
        ShowMessage(msg::kUpdateFailed, platform::kMbIconWarning);
        return;
    }
    board_.fileName.clear();
    PostFileProgress();
    job_.hWnd.ShowItem(res::IDC_FILE_BAR, false);
    job_.hWnd.ShowItem(res::IDC_FILE_TEXT, false);
    if (downloads_ == 0) {
        if (job_.batch) return;
        board_.statusText += "  * ";
        AppendMessage(job_, msg::kUpToDate);
        ShowMessage(msg::kUpToDate, platform::kMbIconInformation);
        return;
    }
    WriteVerDat(records_);  // when it cannot be written the card keeps the old one
    if (updaterMode_) {
        job_.hWnd.Post(app::WM_RESTART_CLIENT, 2);
        return;
    }
    if (!job_.batch) ShowMessage(msg::kUpdateComplete, platform::kMbIconInformation);
}

void FileListRun::PostFileProgress() {
    app::PostCoalesced(job_.hWnd, board_.fileHandOff, app::WM_FILE_PROGRESS);
}

}  // namespace zem::update
