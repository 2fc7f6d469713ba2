// One update session: the login request to the update service and what follows from the tag
// that begins its answer (a new client, a wrong login, the file list, registration).
// Update worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/worker_job.h"

namespace zem::update {

// Longest reply of the update request: the longest file list.
std::int64_t UpdateReplyLimit();

// The update request's body: serial and password form-encoded, so that neither can add or
// change a parameter; "&notify=1" and "&batch=1" when the job says so; the client version.
std::string LoginParameters(const app::WorkerJob& job);

// The whole session. 1 when the file-list run had no memory for its record table, else 0.
unsigned RunUpdate(app::WorkerJob& job);

// Progress of the client download: kilobytes to the counter, posted without a hand-off.
// Always 0.
int OnClientProgress(const app::WorkerJob& job, std::int64_t downloadTotal,
                     std::int64_t downloadNow, std::int64_t uploadTotal, std::int64_t uploadNow);

}  // namespace zem::update
