// The per-file percentage a card-file download reports.
#include "update/card_files/file_progress.h"

#include <algorithm>

namespace zem::update {
namespace {

// The reply carries the two-byte prefix besides the file, and a reply may run longer than its
// record: the line never shows more than the whole file.
constexpr double kWhole = 100.0;

std::uint32_t Percent(std::int64_t received, std::uint32_t size) {
    const double percent = std::min(static_cast<double>(received) / size * 100.0, kWhole);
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
