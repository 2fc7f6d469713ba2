// The counter's kilobytes during a download (the manual, a new client). Worker thread.
#pragma once

#include <cstdint>

#include "app/worker_job.h"

namespace zem::app {

// Byte counts as whole kilobytes, 0 below 0 and capped at what the counter holds.
std::int32_t Kilobytes(std::int64_t bytes);

// Puts the kilobytes on the board's counter and posts WM_STATUS_UPDATE only when one of the
// two numbers changed and none is still waiting: a transfer reports far more often than the
// counter can show. Always 0, so the transfer goes on.
int PostKilobyteProgress(const WorkerJob& job, std::int64_t downloadTotal,
                         std::int64_t downloadNow);

}  // namespace zem::app
