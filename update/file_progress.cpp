// The per-file percentage a card-file download reports.
#include "update/file_progress.h"

#include <limits>

namespace zem::update {
namespace {

std::uint32_t Percent(std::int64_t received, std::uint32_t size) {
    double percent = static_cast<double>(received) / size * 100.0;
    // A reply far larger than its record would not fit the percentage's field.
    if (percent >= std::numeric_limits<std::uint32_t>::max()) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return percent > 0 ? static_cast<std::uint32_t>(percent) : 0;
}

}  // namespace

int OnFileProgress(const app::WorkerJob& job, std::int64_t, std::int64_t downloadNow, std::int64_t,
                   std::int64_t) {
    const app::JobReport report = job.Report();
    const std::uint32_t size = report.FileSize();
    if (size == 0) return 0;
    report.RaiseFilePercent(Percent(downloadNow, size));
    return 0;
}

}  // namespace zem::update
