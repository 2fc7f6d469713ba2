// Progress of a card-file download. Update worker thread.
#pragma once

#include <cstdint>

#include "app/worker_job.h"

namespace zem::update {

// The file's percentage (over 100 by the prefix's share at the end) is reported each time it
// grows. Always 0.
int OnFileProgress(const app::WorkerJob& job, std::int64_t downloadTotal, std::int64_t downloadNow,
                   std::int64_t uploadTotal, std::int64_t uploadNow);

}  // namespace zem::update
