// One update session: the login request to the update service and what follows from the tag
// that begins its answer (a new client, a wrong login, the file list, registration).
// Update worker thread.
#pragma once

#include <cstdint>

#include "app/worker_job.h"

namespace zem::update {

// The whole session. 1 when the file-list run had no memory for its record table, else 0.
unsigned RunUpdate(app::WorkerJob& job);

}  // namespace zem::update
