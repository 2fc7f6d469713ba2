// The main window in the headless UI, in a card sandbox, in English unless a test says
// otherwise, with jobs the test controls step by step on the real worker thread.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/main_window_jobs.h"
#include "app/plovik_dlg.h"
#include "platform/ui/headless/headless_ui.h"
#include "res/control_ids.h"
#include "tests/support/sandbox.h"

namespace zem::app::test {

// A worker job that runs the steps the test hands it, one at a time, and returns when told.
class SteppedJob {
  public:
    using Step = std::function<void(WorkerJob& job)>;

    // The job to give the window; it keeps a copy of the job it was started with.
    WorkerJobFunction Function();

    // Test thread: lets the worker run `step`, pumps until it has finished, then handles what
    // it posted.
    bool Run(platform::headless::Harness& harness, Step step);
    // Test thread: lets the job return (the window then gets WM_WORKER_DONE).
    void Finish();

    bool Started() const;
    std::optional<WorkerJob> Received() const;  // what the window gave the job
    std::thread::id WorkerThread() const;

    bool Returned() const;

  private:
    // Shared with the worker thread, which may still be returning when the test ends.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Step> steps;
        std::size_t completed = 0;
        bool finish = false;
        bool started = false;
        bool returned = false;
        std::optional<WorkerJob> received;
        std::thread::id worker;
    };
    static unsigned Body(State& state, WorkerJob& job);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Jobs: the stepped one for the update and the manual download.
    MainWindowJobs Jobs();

    zem::test::CardSandbox card_;
    platform::headless::Harness harness_;
    SteppedJob updateJob_;
    SteppedJob manualJob_;
};

// The seven controls that a running job disables.
// Disabled while a job runs; Exit stays enabled as the job's Cancel.
inline constexpr int kInputControls[] = {
    res::IDC_START_UPDATE, res::IDC_SERIAL,           res::IDC_PASSWORD,
    res::IDC_NOTIFY,       res::IDC_CHANGE_USER_INFO, res::IDC_DOWNLOAD_MANUAL,
};

}  // namespace zem::app::test
