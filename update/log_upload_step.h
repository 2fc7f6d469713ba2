// The log upload inside a file-list run: the card's log folder goes up on the update session.
// Its outcome changes nothing in the update. Update worker thread.
#pragma once

#include "app/worker_job.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

void UploadCardLogs(const app::WorkerJob& job, net::HttpSession& session);

}  // namespace zem::update
