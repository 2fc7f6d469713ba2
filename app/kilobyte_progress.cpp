#include "app/kilobyte_progress.h"

#include <algorithm>
#include <limits>

#include "app/append_status.h"
#include "app/progress_board.h"
#include "app/window_messages.h"

namespace zem::app {

std::int32_t Kilobytes(std::int64_t bytes) {
    bytes = std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(bytes) / 1024;
}

int PostKilobyteProgress(const WorkerJob& job, std::int64_t downloadTotal,
                         std::int64_t downloadNow) {
    ProgressBoard& board = GetProgressBoard();
    const std::int32_t total = Kilobytes(downloadTotal);
    const std::int32_t now = Kilobytes(downloadNow);
    const bool totalChanged = board.counterTotal.exchange(total) != total;
    const bool nowChanged = board.counterPos.exchange(now) != now;
    if (totalChanged || nowChanged) PostCoalesced(job.hWnd, board.statusHandOff, WM_STATUS_UPDATE);
    return 0;
}

}  // namespace zem::app
