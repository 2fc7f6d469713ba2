// The loop over the records: judge each file, count the current ones, download the others.
#include "update/download_loop.h"

#include <limits>
#include <string>

#include "app/append_status.h"
#include "app/utf8_text.h"
#include "app/window_messages.h"
#include "net/file_digest.h"
#include "net/http_session.h"
#include "update/card_file_judge.h"
#include "update/file_list_run.h"
#include "update/session_messages.h"

namespace zem::update {
namespace {

constexpr std::string_view kStylesheetName = "table.css";

std::uint32_t Percent(std::int64_t received, std::uint32_t size) {
    double percent = static_cast<double>(received) / size * 100.0;
    // A reply far larger than its record would not fit the board's field.
    if (percent >= std::numeric_limits<std::uint32_t>::max()) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return percent > 0 ? static_cast<std::uint32_t>(percent) : 0;
}

}  // namespace

unsigned RunFileList(const app::WorkerJob& job, AnswerCopy answer, net::HttpSession& session) {
    FileListRun run(job, session);
    return run.Run(std::move(answer));
}

int OnFileProgress(const app::WorkerJob& job, std::int64_t, std::int64_t downloadNow, std::int64_t,
                   std::int64_t) {
    app::ProgressBoard& board = app::GetProgressBoard();
    const std::uint32_t size = board.fileSize;
    if (size == 0) return 0;
    const std::uint32_t percent = Percent(downloadNow, size);
    if (percent > board.filePercent) {
        board.filePercent = percent;
        app::PostCoalesced(job.hWnd, board.fileHandOff, app::WM_FILE_PROGRESS);
    }
    return 0;
}

void FileListRun::Loop() {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (updaterMode_ && i != *updaterEntry_) continue;
        Step step = HandleRecord(i);
        if (step == Step::Failed) return;
        if (step == Step::Finished) break;
    }
    failed_ = false;
}

FileListRun::Step FileListRun::HandleRecord(std::size_t index) {
    UpdateFileRecord& record = records_[index];
    const bool current = IsCardFileCurrent(record, verDat_);
    board_.fileName = app::ToValidUtf8(DisplayName(NameOf(record)));
    if (current) {
        MarkCurrent();
        return Step::Next;
    }
    if (!Download(index)) return Step::Failed;
    return updaterMode_ ? Step::Finished : Step::Next;
}

void FileListRun::MarkCurrent() {
    board_.counterPos += 1;
    board_.fileSize = 0;
    board_.filePercent = 0;
    PostFileProgress();
    app::PostCoalesced(job_.hWnd, board_.statusHandOff, app::WM_STATUS_UPDATE);
}

bool FileListRun::Download(std::size_t index) {
    const UpdateFileRecord& record = records_[index];
    const std::string_view name = NameOf(record);
    if (DisplayName(name) == kStylesheetName) stylesheetBegun_ = true;
    ++downloads_;
    PrepareFileRequest(session_, static_cast<std::int64_t>(index));
    board_.fileSize = record.size;
    board_.filePercent = 0;
    app::AppendStatus(job_, MessageText(msg::kDownloadingFile) + app::ToValidUtf8(name) + "\r\n ");
    const ReceivedReply reply = ReceiveIntoStaging(session_, maxReplyBytes_);
    if (!Receive(index, reply)) return false;
    if (!Install(index, reply)) return false;
    board_.fileName.clear();
    board_.fileSize = 0;
    board_.filePercent = 0;
    PostFileProgress();
    board_.counterPos += 1;
    AppendMessage(job_, msg::kStatusOk);
    return true;
}

// The reply's checks, each with its own message; the staging file goes with a failure.
bool FileListRun::Receive(std::size_t index, const ReceivedReply& reply) {
    switch (reply.reception) {
        case Reception::TransferFailed:
            ShowMessage(msg::kTransferFailed);
            return false;
        case Reception::OutOfBounds:
            ShowMessage(msg::kLengthOutOfBounds);
            return false;
        case Reception::WriteFailed:
            AppendMessage(job_, msg::kStatusError);
            ShowCannotCreateFile(static_cast<long long>(index) + 1);
            return false;
        case Reception::Received:
            break;
    }
    app::AppendStatus(job_, MessageWithNumber(msg::kBytesReceived, reply.length - 2));
    if (reply.prefixOk) return true;
    RemoveStagingFile();
    AppendMessage(job_, msg::kStatusError);
    ShowMessage(msg::kPrefixMissing);
    return false;
}

// Moves the file into place and remembers the digest of what reached the card: the one
// computed while it was received, so the file is not read back.
bool FileListRun::Install(std::size_t index, const ReceivedReply& reply) {
    UpdateFileRecord& record = records_[index];
    Installation installation = InstallStagedFile(record);
    if (installation != Installation::Installed) {
        AppendMessage(job_, msg::kStatusError);
        long long base = installation == Installation::FolderFailed ? 1001 : 1;
        ShowCannotCreateFile(static_cast<long long>(index) + base);
        return false;
    }
    net::Digest digest{};
    if (reply.digest) {
        std::copy(reply.digest->begin(), reply.digest->end(), record.digest);
    } else if (net::HashFile(std::string(NameOf(record)), digest)) {
        std::copy(digest.begin(), digest.end(), record.digest);
    }
    return true;
}

}  // namespace zem::update
