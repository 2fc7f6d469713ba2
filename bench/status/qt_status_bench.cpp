// qt_status_bench [LINES]: a worker appends LINES status lines (30,000 unless given) through
// AppendStatus to the real main window on Qt, each waiting until the window has shown it, as
// a long update does. Prints the time per line over the first 1,000 lines and over the last
// 1,000, and their ratio: the cost of a line must not grow with the text already shown.
// Exits with 1 when the last thousand cost more than twice the first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/append_status.h"
#include "app/main_window_jobs.h"
#include "app/plovik_dlg.h"
#include "platform/application.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindow = 1000;

double MicrosecondsPerLine(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count() / kWindow;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zem;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int lines = argc > 1 ? std::max(2 * kWindow, std::atoi(argv[1])) : 30000;
    std::vector<Clock::time_point> shown(static_cast<std::size_t>(lines) + 1);

    char* qtArgv[] = {argv[0], nullptr};
    platform::RunApplication(1, qtArgv, [&](const std::vector<std::string>&) {
        app::MainWindowJobs jobs = app::NotBuiltJobs();
        jobs.runUpdate = [&](app::WorkerJob& job) {
            shown[0] = Clock::now();
            for (int i = 1; i <= lines; ++i) {
                const std::string line = "Downloading file: Support\\Vehicles\\file" +
                                         std::to_string(i) + ".bin * 123456 bytes: OK\r\n";
                app::AppendStatus(job, line);
                shown[static_cast<std::size_t>(i)] = Clock::now();
            }
            return 0u;
        };
        app::CPlovikDlg window(jobs);
        window.m_bAutoStart = true;  // the update starts as the window opens
        window.m_bBatch = true;      // and the window closes when it is over
        window.DoModal();
    });

    const double first = MicrosecondsPerLine(shown[0], shown[kWindow]);
    const auto last = static_cast<std::size_t>(lines);
    const double final = MicrosecondsPerLine(shown[last - kWindow], shown[last]);
    std::printf("status lines through AppendStatus and the Qt window (%s)\n",
                std::getenv("QT_QPA_PLATFORM"));
    std::printf("  lines 1-%d:       %8.1f us per line\n", kWindow, first);
    std::printf("  lines %d-%d: %8.1f us per line\n", lines - kWindow + 1, lines, final);
    std::printf("  ratio last/first: %.2f (must stay below 2)\n", final / first);
    return final / first < 2.0 ? 0 : 1;
}
