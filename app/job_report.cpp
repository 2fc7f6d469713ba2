// The report's window side: the process's board and the coalesced posts that tell the window.
#include "app/job_report.h"

#include <algorithm>

#include "app/append_status.h"
#include "app/kilobyte_progress.h"
#include "app/messages.h"
#include "app/progress_board.h"
#include "app/window_messages.h"
#include "res/control_ids.h"

namespace zem::app {

void JobReport::RestartStatus(std::string_view text) const {
    GetProgressBoard().statusText = text;
}

void JobReport::AppendStatus(std::string_view text) const {
    app::AppendStatus(window_, text);
}

void JobReport::AppendStatusLater(std::string_view text) const {
    GetProgressBoard().statusText += text;
}

void JobReport::AppendMessage(MessageId id) const {
    AppendStatus(GetMessageText(id));
}

void JobReport::AppendMessageLater(MessageId id) const {
    AppendStatusLater(GetMessageText(id));
}

void JobReport::SetCounterUnit(std::string_view unit) const {
    GetProgressBoard().counterUnit = unit;
}

void JobReport::SetCounter(std::int32_t pos) const {
    GetProgressBoard().counterPos = pos;
}

void JobReport::SetCounterTotal(std::int32_t total) const {
    GetProgressBoard().counterTotal = total;
}

void JobReport::CountOne() const {
    GetProgressBoard().counterPos += 1;
}

void JobReport::ShowCount() const {
    PostCoalesced(window_, GetProgressBoard().statusHandOff, WM_STATUS_UPDATE);
}

void JobReport::ShowKilobytes(std::int64_t total, std::int64_t now) const {
    ProgressBoard& board = GetProgressBoard();
    const std::int32_t totalKb = Kilobytes(total);
    const std::int32_t nowKb = Kilobytes(now);
    const bool totalChanged = board.counterTotal.exchange(totalKb) != totalKb;
    const bool nowChanged = board.counterPos.exchange(nowKb) != nowKb;
    if (totalChanged || nowChanged) ShowCount();
}

void JobReport::SetFileSize(std::uint32_t size) const {
    ProgressBoard& board = GetProgressBoard();
    board.fileSize = size;
    board.filePercent = 0;
}

void JobReport::SetFileName(std::string_view name) const {
    GetProgressBoard().fileName = name;
}

std::uint32_t JobReport::FileSize() const {
    return GetProgressBoard().fileSize;
}

bool JobReport::RaiseFilePercent(std::uint32_t percent) const {
    ProgressBoard& board = GetProgressBoard();
    if (percent <= board.filePercent) return false;
    board.filePercent = percent;
    ShowFileLine();
    return true;
}

void JobReport::ShowFileLine() const {
    PostCoalesced(window_, GetProgressBoard().fileHandOff, WM_FILE_PROGRESS);
}

void JobReport::ShowProgress(bool show) const {
    for (int id : res::kProgressControls) window_.ShowItem(id, show);
}

void JobReport::ShowFileProgress(bool show) const {
    window_.ShowItem(res::IDC_FILE_BAR, show);
    window_.ShowItem(res::IDC_FILE_TEXT, show);
}

void JobReport::ShowCounter(bool show) const {
    window_.ShowItem(res::IDC_COUNTER_BAR, show);
    window_.ShowItem(res::IDC_COUNTER_TEXT, show);
}

bool JobReport::Unattended() const {
    return app::Unattended();
}

int JobReport::Ask(MessageId id, unsigned flags) const {
    return AskText(GetMessageText(id), flags);
}

int JobReport::AskText(const std::string& text, unsigned flags) const {
    if (Cancelled()) return ClosedBoxAnswer(flags);
    if (app::Unattended()) {
        AppendStatus(text + "\r\n\r\n");  // instead of the box, in the status and the log
        return ClosedBoxAnswer(flags);
    }
    return ShowText(text, flags);
}

std::optional<std::string> JobReport::AskSavePath(const platform::SaveFileRequest& request) const {
    if (Cancelled() || app::Unattended()) return std::nullopt;
    app::ShowQueuedStatus();
    return platform::ShowSaveDialog(request);
}

void JobReport::ShowQueuedStatus() const {
    app::ShowQueuedStatus();
}

void JobReport::HandOver(app::HandOver handOver, int exitCode) const {
    window_.Post(WM_RESTART_CLIENT, WParamOf(handOver), static_cast<platform::LParam>(exitCode));
}

}  // namespace zem::app
