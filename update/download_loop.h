// The file-list run: the 'L' answer checked and parsed, the card's logs uploaded, every listed
// file judged and, when it is missing or different, downloaded onto the card, the closing
// notice, the stylesheet, ver.dat and the outcome. When the list carries a new copy of this
// program the run fetches that copy alone and hands over to the self-update.
// Update worker thread.
#pragma once

#include <cstdint>

#include "app/worker_job.h"
#include "update/answer_copy.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

// Runs on the update session that carried the update request and always ends the session.
// 1 when there is no memory for the record table, 0 otherwise.
unsigned RunFileList(const app::WorkerJob& job, AnswerCopy answer, net::HttpSession& session);

// Progress of a card-file download: the file's percentage (over 100 by the prefix's share at
// the end) goes to the window each time it grows, with the file hand-off. Always 0.
int OnFileProgress(const app::WorkerJob& job, std::int64_t downloadTotal, std::int64_t downloadNow,
                   std::int64_t uploadTotal, std::int64_t uploadNow);

}  // namespace zem::update
