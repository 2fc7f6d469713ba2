// The per-file percentage a card-file download reports.
#include "update/file_progress.h"

#include <limits>

#include "app/append_status.h"
#include "app/progress_board.h"
#include "app/window_messages.h"

namespace zem::update {
namespace {

std::uint32_t Percent(std::int64_t received, std::uint32_t size) {
    double percent = static_cast<double>(received) / size * 100.0;
    // A reply far larger than its record would not fit the board's field.
    if (percent >= std::numeric_limits<std::uint32_t>::max()) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return percent > 0 ? static_cast<std::uint32_t>(percent) : 0;
}

}  // namespace

int OnFileProgress(const app::WorkerJob& job, std::int64_t, std::int64_t downloadNow, std::int64_t,
                   std::int64_t) {
    app::ProgressBoard& board = app::GetProgressBoard();
    const std::uint32_t size = board.fileSize;
    if (size == 0) return 0;
    const std::uint32_t percent = Percent(downloadNow, size);
    if (percent > board.filePercent) {
        board.filePercent = percent;
        app::PostCoalesced(job.hWnd, board.fileHandOff, app::WM_FILE_PROGRESS);
    }
    return 0;
}

}  // namespace zem::update
