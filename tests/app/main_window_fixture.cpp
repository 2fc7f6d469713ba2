#include "tests/app/main_window_fixture.h"

#include "app/message_catalog.h"
#include "app/run_log.h"
#include "tests/support/environment.h"

namespace zem::app::test {

WorkerJobFunction SteppedJob::Function() {
    return [state = state_](WorkerJob& job) { return Body(*state, job); };
}

unsigned SteppedJob::Body(State& state, WorkerJob& job) {
    std::unique_lock lock(state.mutex);
    state.started = true;
    state.received = job;
    state.worker = std::this_thread::get_id();
    for (;;) {
        state.wake.wait(lock, [&] { return state.finish || !state.steps.empty(); });
        if (state.steps.empty()) break;
        Step step = std::move(state.steps.front());
        state.steps.pop_front();
        lock.unlock();
        step(job);
        lock.lock();
        ++state.completed;
        state.wake.notify_all();
    }
    state.returned = true;
    return 7;
}

bool SteppedJob::Run(platform::headless::Harness& harness, Step step) {
    std::size_t target;
    {
        std::lock_guard lock(state_->mutex);
        state_->steps.push_back(std::move(step));
        target = state_->completed + state_->steps.size();
    }
    state_->wake.notify_all();
    const bool completed = harness.PumpUntil([&] {
        std::lock_guard lock(state_->mutex);
        return state_->completed >= target;
    });
    // The worker does not wait for the window: what the step posted is handled here.
    harness.PumpPending();
    return completed;
}

void SteppedJob::Finish() {
    {
        std::lock_guard lock(state_->mutex);
        state_->finish = true;
    }
    state_->wake.notify_all();
}

bool SteppedJob::Started() const {
    std::lock_guard lock(state_->mutex);
    return state_->started;
}

bool SteppedJob::Returned() const {
    std::lock_guard lock(state_->mutex);
    return state_->returned;
}

std::optional<WorkerJob> SteppedJob::Received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

std::thread::id SteppedJob::WorkerThread() const {
    std::lock_guard lock(state_->mutex);
    return state_->worker;
}

MainWindowTest::MainWindowTest() {
    SetUiLanguageIdForTesting(0x0409);
}

RunSettings MainWindowTest::AppSettings() const {
    RunSettings settings;
    settings.runLogPath = zem::test::Utf8(card_.Root() / "run.log");
    return settings;
}

MainWindowTest::~MainWindowTest() {
    // A job still waiting for steps would wait for ever.
    updateJob_.Finish();
    manualJob_.Finish();
    SetUiLanguageIdForTesting(0);
}

MainWindowJobs MainWindowTest::Jobs() {
    MainWindowJobs jobs = NotBuiltJobs();
    jobs.runUpdate = updateJob_.Function();
    jobs.downloadManual = manualJob_.Function();
    return jobs;
}

}  // namespace zem::app::test
