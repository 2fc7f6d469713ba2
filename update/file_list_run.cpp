// The file-list run: taking the list, the log upload, the preparation, the updater check,
// the loop over the records (judge each file, count the current ones, download the others)
// and the wind-up with the closing notice, the stylesheet and the outcome.
#include "update/file_list_run.h"

#include <algorithm>
#include <limits>
#include <string>

#include "app/exit_codes.h"
#include "app/format_text.h"
#include "app/run_notes.h"
#include "device/log_upload.h"
#include "digest/file_digest.h"
#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "text/utf8.h"
#include "update/card_files/card_folder_guard.h"
#include "update/card_files/download_lookahead.h"
#include "update/card_files/file_fault_message.h"
#include "update/card_files/file_progress.h"
#include "update/card_files/judge.h"
#include "update/card_files/judge_lookahead.h"
#include "update/card_files/kept_bytes.h"
#include "update/card_files/report_stylesheet.h"
#include "update/card_files/session_messages.h"
#include "update/catalog/catalog_coverage.h"
#include "update/list/create_folder_path.h"
#include "update/list/file_list.h"

namespace zem::update {
namespace {

constexpr std::string_view kStylesheetName = "table.css";
constexpr auto kCountPostInterval = std::chrono::milliseconds(10);

std::uint64_t LargestReply(const std::vector<UpdateFileRecord>& records) {
    std::uint64_t largest = 0;
    for (const auto& record : records) largest = std::max<std::uint64_t>(largest, record.size);
    return largest + kFilePrefixBytes;
}

}  // namespace

unsigned RunFileList(const app::WorkerJob& job, AnswerCopy answer, net::HttpSession& session,
                     const app::RunSettings& settings) {
    FileListRun run(job, session, settings);
    return run.Run(std::move(answer));
}

FileListRun::FileListRun(const app::WorkerJob& job, net::HttpSession& session,
                         const app::RunSettings& settings)
    : job_(job), session_(session), settings_(settings), report_(job.Report()) {}

unsigned FileListRun::Run(AnswerCopy answer) {
    if (!TakeList(std::move(answer))) return app::kExitUpdateFailed;
    if (!ConfirmCardFolder(job_, records_)) return app::kExitNotACard;
    catalog_ = CheckCatalog(session_, CatalogTrustOf(settings_));
    UploadLogs();
    if (AgreeWithCatalog()) {
        platform::TracePhase("catalog");
        Prepare();
        CheckUpdater();
        Loop();
    }
    WindUp();
    if (stylesheetBegun_) SpreadStylesheet();
    Outcome();
    return failed_ ? app::kExitUpdateFailed : app::kExitDone;
}

bool FileListRun::TakeList(AnswerCopy answer) {
    switch (CheckFileListAnswer(answer.Bytes())) {
        case FileListVerdict::TooShort:
            report_.Ask(msg::kInvalidResponse, platform::kMbIconWarning);
            return false;
        case FileListVerdict::LengthMismatch:
            report_.AskText(app::FormatText("%s (#2)", MessageText(msg::kInvalidResponse).c_str()),
                            platform::kMbIconWarning);
            return false;
        default:
            break;
    }
    report_.SetCounterTotal(
        static_cast<std::int32_t>((answer.Bytes().size() - kFileListHeaderBytes) / kRecordBytes));
    FileList list = ParseFileListAnswer(answer.Bytes());
    platform::TracePhase("list");
    if (list.verdict == FileListVerdict::NoMemory) {
        report_.AskText(kNoMemoryForTable);
        return false;
    }
    records_ = std::move(list.records);
    answer.Release();
    return true;
}

void FileListRun::UploadLogs() {
    device::UploadCardLogs(job_.modulePath, session_);
}

// Before anything is downloaded: a refused manifest, a record the manifest in force does not
// hold with the same size, or a file of the manifest that the list leaves out and the card
// does not hold as signed, stops the run.
bool FileListRun::AgreeWithCatalog() {
    if (catalog_.state == CatalogState::Refused) {
        report_.Ask(catalog_.refusal, platform::kMbIconError);
        return false;
    }
    if (catalog_.state != CatalogState::InForce) return true;
    signedDigests_.reserve(records_.size());
    for (const UpdateFileRecord& record : records_) {
        const ManifestFile* file = catalog_.manifest->Find(NameOf(record));
        if (!file || file->size != record.size) {
            report_.AskText(MessageText(msg::kListNotSigned) + text::ToValidUtf8(NameOf(record)),
                            platform::kMbIconError);
            return false;
        }
        signedDigests_.push_back(file->sha256);
    }
    if (const ManifestFile* leftOut = FirstFileLeftOut(*catalog_.manifest, records_)) {
        report_.AskText(MessageText(msg::kListLeavesOutSigned) + text::ToValidUtf8(leftOut->name),
                        platform::kMbIconError);
        return false;
    }
    catalogInForce_ = true;
    return true;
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
    report_.ShowProgress(true);
}

void FileListRun::CheckUpdater() {
    updaterEntry_ = FindUpdaterEntry(records_);
    if (!updaterEntry_) return;
    const digest::Sha256Digest* signedDigest =
        catalogInForce_ ? &signedDigests_[*updaterEntry_] : nullptr;
    if (IsRunningProgramCurrent(records_[*updaterEntry_], signedDigest)) return;
    // Through a linked folder the copy would not be the card's; its download is refused too.
    const std::string cardCopy(kUpdaterCopyName);
    if (!HasLinkedFolder(cardCopy)) platform::DeleteFileAt(cardCopy);
    updaterMode_ = true;
    report_.AppendMessage(msg::kDownloadingClient);
    KeepInstalledRecords(records_, *updaterEntry_, verDat_);
}

void FileListRun::WindUp() {
    PrepareGetRequest(session_, net::kClosingNotice);
    session_.SetReplyLimit(kNoticeReplyLimit);
    // The service only needs to hear it.
    app::NoteRequest("get.php f=-1 (closing notice)", session_, session_.Perform());
    platform::TracePhase("closing-notice");
}

// A copy that keeps its old bytes is shown with its reason; the run's files stay as they are.
void FileListRun::SpreadStylesheet() {
    const std::string root = platform::CurrentDirectory();
    for (const StylesheetFault& fault : InstallReportStylesheet(root)) {
        std::string name = fault.path;
        if (name.starts_with(root)) name.erase(0, root.size());
        if (name.starts_with('\\')) name.erase(0, 1);
        app::NoteRun("stylesheet copy " + text::ToValidUtf8(name) + ": " +
                     text::ToValidUtf8(platform::FileErrorText(fault.error)));
        report_.AppendStatus(FileFaultLine(name, fault.error));
    }
}

void FileListRun::Outcome() {
    if (failed_) {
        report_.Ask(msg::kUpdateFailed, platform::kMbIconWarning);
        return;
    }
    report_.SetFileName("");
    PostFileProgress();
    report_.ShowFileProgress(false);
    if (downloads_ == 0) {
        if (job_.batch) return;
        report_.AppendStatusLater("  * ");
        report_.AppendMessage(msg::kUpToDate);
        report_.Ask(msg::kUpToDate, platform::kMbIconInformation);
        return;
    }
    WriteVerDat(records_);  // when it cannot be written the card keeps the old one
    if (updaterMode_) {
        report_.HandOver(app::HandOver::StartUpdaterCopy);
        return;
    }
    if (!job_.batch) report_.Ask(msg::kUpdateComplete, platform::kMbIconInformation);
}

void FileListRun::PostFileProgress() {
    report_.ShowFileLine();
}

void FileListRun::Loop() {
    // Every file installed is judged in its folder; each folder is looked at once.
    const platform::FolderPlaceMemory folders;
    // A run for the updater alone judges nothing but its entry.
    const unsigned helpers = updaterMode_ ? 0 : LookaheadHelpers(records_.size());
    const auto* signedDigests = catalogInForce_ ? &signedDigests_ : nullptr;
    CardFileLookahead cards(records_, verDat_, helpers, signedDigests);
    std::optional<SignedBlockIndexes> signedIndexes;
    if (catalogInForce_) {
        signedIndexes.emplace(session_, CatalogTrustOf(settings_), catalog_.manifestSha256,
                              records_);
    }
    DownloadLookahead lookahead({job_, session_, records_, verDat_, cards, signedDigests,
                                 maxReplyBytes_, updaterMode_ ? 1 : settings_.connections,
                                 updaterMode_ ? 1 : settings_.streams,
                                 signedIndexes ? &*signedIndexes : nullptr});
    lookahead_ = &lookahead;
    const bool ranToEnd = LoopOverRecords();
    lookahead_ = nullptr;
    if (!ranToEnd) return;
    // Kept bytes of a record that was not downloaded belong to a file that no longer needs them.
    DiscardPartial();
    PostOwedCount();
    failed_ = false;
}

bool FileListRun::LoopOverRecords() {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (job_.Cancelled()) return false;
        if (updaterMode_ && i != *updaterEntry_) continue;
        Step step = HandleRecord(i);
        if (step == Step::Failed) return false;
        if (step == Step::Finished) break;
    }
    return true;
}

FileListRun::Step FileListRun::HandleRecord(std::size_t index) {
    UpdateFileRecord& record = records_[index];
    const std::optional<digest::Digest> current = lookahead_->Take(index);
    report_.SetFileName(text::ToValidUtf8(DisplayName(NameOf(record))));
    if (current) {
        std::copy(current->begin(), current->end(), record.digest);
        MarkCurrent();
        return Step::Next;
    }
    PostOwedCount();
    const bool downloaded = Download(index);
    lookahead_->CardChanged();
    if (!downloaded) return Step::Failed;
    return updaterMode_ ? Step::Finished : Step::Next;
}

void FileListRun::MarkCurrent() {
    report_.CountOne();
    report_.SetFileSize(0);
    if (std::chrono::steady_clock::now() - lastCountPost_ >= kCountPostInterval) {
        PostCurrentCount();
    } else {
        countPostOwed_ = true;
    }
}

void FileListRun::PostCurrentCount() {
    PostFileProgress();
    report_.ShowCount();
    lastCountPost_ = std::chrono::steady_clock::now();
    countPostOwed_ = false;
}

void FileListRun::PostOwedCount() {
    if (countPostOwed_) PostCurrentCount();
}

bool FileListRun::Download(std::size_t index) {
    const UpdateFileRecord& record = records_[index];
    const std::string_view name = NameOf(record);
    if (DisplayName(name) == kStylesheetName) stylesheetBegun_ = true;
    ++downloads_;
    report_.SetFileSize(record.size);
    report_.AppendStatus(MessageText(msg::kDownloadingFile) + text::ToValidUtf8(name) + "\r\n ");
    const ReceivedReply reply = lookahead_->Receive(index);
    if (!Receive(index, reply)) return false;
    if (!MatchesCatalog(index, reply)) return false;
    if (!Install(index, reply)) return false;
    platform::TracePhase("installed");
    report_.SetFileName("");
    report_.SetFileSize(0);
    PostFileProgress();
    report_.CountOne();
    report_.AppendMessage(msg::kStatusOk);
    return true;
}

// The reply's checks, each with its own message; the staging file goes with a failure.
bool FileListRun::Receive(std::size_t index, const ReceivedReply& reply) {
    switch (reply.reception) {
        case Reception::TransferFailed:
            report_.Ask(msg::kTransferFailed);
            return false;
        case Reception::OutOfBounds:
            report_.Ask(msg::kLengthOutOfBounds);
            return false;
        case Reception::WriteFailed:
            report_.AppendMessage(msg::kStatusError);
            report_.AppendStatus(FileFaultLine(NameOf(records_[index]), reply.fileError));
            ShowCannotCreateFile(report_, static_cast<long long>(index) + 1);
            return false;
        case Reception::Received:
            break;
    }
    report_.AppendStatus(MessageWithNumber(msg::kBytesReceived, reply.length - 2));
    if (reply.prefixOk) return true;
    RemoveStagingFile(reply.staging);
    report_.AppendMessage(msg::kStatusError);
    report_.Ask(msg::kPrefixMissing);
    return false;
}

// With the manifest in force a file whose bytes are not the vendor's, or not as many, never
// reaches its card name.
bool FileListRun::MatchesCatalog(std::size_t index, const ReceivedReply& reply) {
    const bool signedSize = reply.length - static_cast<std::int64_t>(kFilePrefixBytes) ==
                            static_cast<std::int64_t>(records_[index].size);
    if (!catalogInForce_ ||
        (signedSize && reply.sha256 && *reply.sha256 == signedDigests_[index])) {
        return true;
    }
    RemoveStagingFile(reply.staging);
    report_.AppendMessage(msg::kStatusError);
    report_.AskText(MessageText(msg::kFileNotSigned) + text::ToValidUtf8(NameOf(records_[index])),
                    platform::kMbIconError);
    return false;
}

// Moves the file into place and remembers the digest of what reached the card: the one taken
// while it was received, so the file is not read back. With the manifest in force the file is
// the vendor's by its SHA-256, and the record keeps the MD5 the list gives for it; should the
// list's MD5 be wrong, a later run without the manifest only fetches the file again.
bool FileListRun::Install(std::size_t index, const ReceivedReply& reply) {
    UpdateFileRecord& record = records_[index];
    int error = 0;
    Installation installation = InstallStagedFile(record, reply.staging, &error);
    if (installation != Installation::Installed) {
        report_.AppendMessage(msg::kStatusError);
        report_.AppendStatus(FileFaultLine(NameOf(record), error));
        long long base = installation == Installation::FolderFailed ? 1001 : 1;
        ShowCannotCreateFile(report_, static_cast<long long>(index) + base);
        return false;
    }
    digest::Digest digest{};
    if (catalogInForce_) return true;
    if (reply.digest) {
        std::copy(reply.digest->begin(), reply.digest->end(), record.digest);
    } else if (digest::HashFile(std::string(NameOf(record)), digest)) {
        std::copy(digest.begin(), digest.end(), record.digest);
    }
    return true;
}

}  // namespace zem::update
