// How many card-file downloads run at once: the build's ZEM_PARALLEL_TRANSFERS, unless the
// environment's ZEM_TRANSFERS (1 to kMaxTransfers, for tests and benches) says otherwise.
// Any thread.
#pragma once

namespace zem::update {

unsigned TransfersInFlight();

}  // namespace zem::update
