// One whole update run of the real main window on the headless UI, timed from the press of
// "Start update" until the job has ended, with its message boxes answered at once. The card is
// the working directory; the service's URL comes from ZEM_SERVICE_URL.
//
//   update_run_bench CARD SERIAL PASSWORD [PROGRESS_FILE]
//
// Prints the seconds of the run, the number of files handled and the message boxes shown.
// PROGRESS_FILE receives one line per handled file: its position and the nanoseconds since
// the start, for the time per file over the run.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_window_jobs.h"
#include "app/plovik_dlg.h"
#include "app/progress_board.h"
#include "platform/ui/headless/headless_ui.h"
#include "program/program_jobs.h"
#include "res/control_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Mark {
    std::int32_t position;
    std::int64_t nanoseconds;
};

void WriteMarks(const char* path, const std::vector<Mark>& marks) {
    std::FILE* out = std::fopen(path, "w");
    if (!out) return;
    for (const Mark& m : marks) {
        std::fprintf(out, "%d %lld\n", m.position, static_cast<long long>(m.nanoseconds));
    }
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: update_run_bench CARD SERIAL PASSWORD [PROGRESS_FILE]\n");
        return 2;
    }
    zem::platform::headless::Harness harness;
    zem::app::CPlovikDlg dialog(zem::program::ProgramJobs());
    auto window = harness.Open(dialog);
    dialog.m_szModulePath = std::string(argv[1]) + "/zem.exe";  // its logs are the card's
    window.Type(zem::res::IDC_SERIAL, argv[2]);
    window.Type(zem::res::IDC_PASSWORD, argv[3]);

    zem::app::ProgressBoard& board = zem::app::GetProgressBoard();
    std::vector<Mark> marks;
    marks.reserve(70000);
    const Clock::time_point start = Clock::now();
    window.Click(zem::res::IDC_START_UPDATE);
    std::int32_t seen = 0;
    const bool ended = harness.PumpUntil(
        [&] {
            const std::int32_t position = board.counterPos;
            if (position != seen) {
                seen = position;
                marks.push_back({position, (Clock::now() - start).count()});
            }
            return window.Enabled(zem::res::IDC_START_UPDATE);
        },
        std::chrono::hours(2));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (argc > 4) WriteMarks(argv[4], marks);

    std::printf("seconds %.3f\nfiles %d/%d\n", seconds, static_cast<int>(board.counterPos),
                static_cast<int>(board.counterTotal));
    for (const auto& box : harness.MessageBoxes()) std::printf("box %s\n", box.text.c_str());
    return ended ? 0 : 1;
}
