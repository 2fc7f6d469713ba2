// One update session: the login request to the update service and what follows from the tag
// that begins its answer (a new client, a wrong login, the file list, registration).
// Update worker thread.
#pragma once

#include <cstdint>

#include "app/run_settings.h"
#include "app/worker_job.h"

namespace zem::update {

// The whole session. Returns its exit code (app/exit_codes.h): kExitDone only when the card
// is up to date or a new client was received for the window to verify and start.
unsigned RunUpdate(app::WorkerJob& job, const app::RunSettings& settings);

}  // namespace zem::update
