// The state of one file-list run and its steps, in the order they run. Update worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/progress_board.h"
#include "app/worker_job.h"
#include "update/answer_copy.h"
#include "update/card_file_download.h"
#include "update/update_file_record.h"
#include "update/ver_dat.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

class FileListRun {
  public:
    FileListRun(const app::WorkerJob& job, net::HttpSession& session);
    unsigned Run(AnswerCopy answer);

  private:
    enum class Step { Next, Failed, Finished };

    bool TakeList(AnswerCopy answer);
    void UploadLogs();
    void Prepare();
    void CheckUpdater();
    void Loop();
    Step HandleRecord(std::size_t index);
    void MarkCurrent();
    bool Download(std::size_t index);
    bool Receive(std::size_t index, const ReceivedReply& reply);
    bool Install(std::size_t index, const ReceivedReply& reply);
    void WindUp();
    void Outcome();
    void PostFileProgress();

    const app::WorkerJob& job_;
    net::HttpSession& session_;
    app::ProgressBoard& board_;
    std::vector<UpdateFileRecord> records_;
    VerDatIndex verDat_;
    std::uint64_t maxReplyBytes_ = 0;  // the largest listed size and the prefix
    unsigned downloads_ = 0;
    std::optional<std::size_t> updaterEntry_;
    bool updaterMode_ = false;
    bool stylesheetBegun_ = false;
    bool failed_ = true;  // cleared only when the loop runs to its end
    unsigned result_ = 0;
};

}  // namespace zem::update
