// The file-list run: the 'L' answer checked and parsed, the card's logs uploaded, every listed
// file judged and, when it is missing or different, downloaded onto the card, the closing
// notice, the stylesheet, ver.dat and the outcome. When the list carries a new copy of this
// program the run fetches that copy alone and hands over to the self-update.
// Update worker thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/worker_job.h"
#include "update/card_files/download_lookahead.h"
#include "update/card_files/judge_lookahead.h"
#include "update/card_files/stage_and_install.h"
#include "update/catalog/catalog_check.h"
#include "update/list/answer_copy.h"
#include "update/list/update_file_record.h"
#include "update/list/ver_dat.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

// Runs on the update session that carried the update request and always ends the session.
// Once the list is accepted, the vendor's manifest is asked for on the same session (under
// the build's catalog policy). Returns the run's exit code (app/exit_codes.h).
unsigned RunFileList(const app::WorkerJob& job, AnswerCopy answer, net::HttpSession& session);

// The state of one run and its steps, in the order they run.
class FileListRun {
  public:
    FileListRun(const app::WorkerJob& job, net::HttpSession& session);
    unsigned Run(AnswerCopy answer);

  private:
    enum class Step { Next, Failed, Finished };

    bool TakeList(AnswerCopy answer);
    void UploadLogs();
    bool AgreeWithCatalog();  // false when nothing may be downloaded
    bool MatchesCatalog(std::size_t index, const ReceivedReply& reply);
    void Prepare();
    void CheckUpdater();
    void Loop();
    bool LoopOverRecords();  // false when a record failed
    Step HandleRecord(std::size_t index);
    void MarkCurrent();
    void PostCurrentCount();
    void PostOwedCount();
    bool Download(std::size_t index);
    bool Receive(std::size_t index, const ReceivedReply& reply);
    bool Install(std::size_t index, const ReceivedReply& reply);
    void WindUp();
    void SpreadStylesheet();
    void Outcome();
    void PostFileProgress();

    const app::WorkerJob& job_;
    net::HttpSession& session_;
    const app::JobReport report_;
    CatalogStanding catalog_;
    bool catalogInForce_ = false;
    std::vector<digest::Sha256Digest> signedDigests_;  // per record, while the manifest is in force
    std::vector<UpdateFileRecord> records_;
    VerDatIndex verDat_;
    DownloadLookahead* lookahead_ = nullptr;  // while the loop runs
    std::uint64_t maxReplyBytes_ = 0;         // the largest listed size and the prefix
    unsigned downloads_ = 0;
    std::optional<std::size_t> updaterEntry_;
    bool updaterMode_ = false;
    bool stylesheetBegun_ = false;
    bool failed_ = true;  // cleared only when the loop runs to its end
    // Current files come faster than the window can show them: their counts are posted at a
    // bounded rate, and the last one always before anything else is shown.
    std::chrono::steady_clock::time_point lastCountPost_{};
    bool countPostOwed_ = false;
};

}  // namespace zem::update
