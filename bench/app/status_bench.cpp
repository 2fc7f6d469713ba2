// Times what a long update costs the main window: some 90,000 status texts for 30,000 files.
//  1. The window's side of one WM_STATUS_UPDATE, on the window thread, at 9,000 and at 90,000
//     updates, beside appending the same texts to a plain string (the anchor). With a cost in
//     proportion to the added text, the time per update is the same for both counts.
//  2. One AppendStatus hand-off from a worker to the pumping window thread, beside a bare
//     round trip between two threads through a condition variable (the anchor).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/append_status.h"
#include "app/message_catalog.h"
#include "app/plovik_dlg.h"
#include "app/progress_board.h"
#include "platform/ui/headless/headless_ui.h"
#include "res/control_ids.h"

namespace {

using namespace zem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What an update appends: per file a name line, then its size and OK.
std::vector<std::string> StatusTexts(std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; texts.size() < count; ++i) {
        texts.push_back("Downloading file: Data\\Vehicles\\file" + std::to_string(i) + ".bin\r\n");
        texts.push_back(" * 954568 bytes:");
        texts.push_back(" OK\r\n\r\n");
    }
    texts.resize(count);
    return texts;
}

double PlainAppends(const std::vector<std::string>& texts) {
    const auto start = Clock::now();
    std::string text;
    for (const std::string& t : texts) text += t;
    const double seconds = Seconds(start);
    if (text.size() < texts.size()) std::abort();
    return seconds;
}

// The window's handler for each text, called on the window thread as a posted message is.
double WindowUpdates(const std::vector<std::string>& texts) {
    platform::headless::Harness harness;
    app::CPlovikDlg dialog;
    auto window = harness.Open(dialog);
    app::ProgressBoard& board = app::GetProgressBoard();
    board.statusText = "Connecting to server...";
    const platform::WindowHandle handle = window.Handle();
    const auto start = Clock::now();
    for (const std::string& t : texts) {
        board.statusText += t;
        board.statusHandOff.Raise();
        handle.Post(app::WM_STATUS_UPDATE);  // on the window thread: handled at once
    }
    const double seconds = Seconds(start);
    if (window.Text(res::IDC_STATUS) != board.statusText.str()) {
        std::fprintf(stderr, "the status box differs from the status text\n");
        std::exit(2);
    }
    return seconds;
}

double Best(double (*run)(const std::vector<std::string>&), const std::vector<std::string>& texts) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) best = std::min(best, run(texts));
    return best;
}

// AppendStatus from a worker while this thread pumps, `count` times.
double HandOffs(int count) {
    platform::headless::Harness harness;
    app::CPlovikDlg dialog;
    auto window = harness.Open(dialog);
    app::WorkerJob job;
    job.hWnd = window.Handle();
    bool done = false;
    std::mutex mutex;
    const auto start = Clock::now();
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) app::AppendStatus(job, "");
        std::lock_guard lock(mutex);
        done = true;
    });
    harness.PumpUntil(
        [&] {
            std::lock_guard lock(mutex);
            return done;
        },
        std::chrono::seconds(120));
    const double seconds = Seconds(start);
    worker.join();
    return seconds;
}

// The anchor: a request and its answer between two threads, each side sleeping on a
// condition variable.
double RoundTrips(int count) {
    std::mutex mutex;
    std::condition_variable cv;
    int asked = 0;
    int answered = 0;
    const auto start = Clock::now();
    std::thread other([&] {
        for (int i = 1; i <= count; ++i) {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return asked >= i; });
            answered = i;
            cv.notify_all();
        }
    });
    for (int i = 1; i <= count; ++i) {
        std::unique_lock lock(mutex);
        asked = i;
        cv.notify_all();
        cv.wait(lock, [&] { return answered >= i; });
    }
    const double seconds = Seconds(start);
    other.join();
    return seconds;
}

}  // namespace

int main() {
    app::SetUiLanguageIdForTesting(0x0409);
    std::printf("status updates        window us/update   plain append us/text   ratio\n");
    for (std::size_t count : {std::size_t{9000}, std::size_t{90000}}) {
        const std::vector<std::string> texts = StatusTexts(count);
        const double window = Best(WindowUpdates, texts) / static_cast<double>(count) * 1e6;
        const double plain = Best(PlainAppends, texts) / static_cast<double>(count) * 1e6;
        std::printf("%14zu        %16.3f   %20.4f   %5.0f\n", count, window, plain, window / plain);
    }
    constexpr int kHandOffs = 20000;
    const double handOff = HandOffs(kHandOffs) / kHandOffs * 1e6;
    const double roundTrip = RoundTrips(kHandOffs) / kHandOffs * 1e6;
    std::printf(
        "hand-off from a worker: %.2f us; bare two-thread round trip: %.2f us; ratio %.1f\n",
        handOff, roundTrip, handOff / roundTrip);
    return 0;
}
