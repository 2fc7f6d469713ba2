// The headless UI's process-wide state: which thread is the window thread, the queue of calls
// waiting for it, and the test's scripts and records. Internal to platform/ui/headless.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/headless/headless_ui.h"

namespace zem::platform::headless {

class UiState {
  public:
    static UiState& Get();

    // The harness's thread becomes the window thread; every script and record starts empty.
    void Attach(std::thread::id windowThread);
    // Drops what is still queued (waiting callers are released) and forgets the window thread.
    void Detach();

    bool HasWindowThread() const;
    bool IsWindowThread() const;

    // Any thread. Queues `call` for the window thread; false when there is none.
    bool Post(std::function<void()> call);
    // Window thread. Runs the oldest queued call; false when none is queued.
    bool RunNext();
    std::size_t Pending() const;
    // Window thread. Returns when a call is queued or `until` has come.
    void WaitForCall(std::chrono::steady_clock::time_point until);

    // Window thread: answers and records; the caller's thread is given.
    int AnswerMessageBox(const std::string& text, unsigned flags, std::thread::id caller);
    std::optional<std::string> AnswerSaveDialog(const SaveFileRequest& request,
                                                std::thread::id caller);
    bool RecordShellOpen(const std::string& target, std::thread::id caller);
    // Records the start: its index, and whether the program is to be started for real.
    std::pair<std::size_t, bool> RecordProgramStart(const ProgramStartRecord& start);
    void SetStartedPid(std::size_t index, pid_t pid);
    void RecordModalRun(const ModalRunRecord& run);
    ModalScript ScriptFor(int templateId) const;

    struct Script {
        std::map<int, ModalScript> modal;
        std::deque<int> messageBoxAnswers;
        std::deque<std::optional<std::string>> saveAnswers;
        bool shellOpenResult = true;
        bool startPrograms = false;
    };
    struct Records {
        std::vector<MessageBoxRecord> messageBoxes;
        std::vector<SaveDialogRecord> saveDialogs;
        std::vector<ShellOpenRecord> shellOpens;
        std::vector<ProgramStartRecord> programStarts;
        std::vector<ModalRunRecord> modalRuns;
    };
    // The harness's access, under the lock.
    template <typename F>
    auto WithScript(F&& f) {
        std::lock_guard lock(mutex_);
        return f(script_);
    }
    template <typename F>
    auto WithRecords(F&& f) const {
        std::lock_guard lock(mutex_);
        return f(records_);
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::optional<std::thread::id> windowThread_;
    std::deque<std::function<void()>> calls_;
    Script script_;
    Records records_;
};

// The thread on whose behalf the window thread runs the current call (its own otherwise).
std::thread::id RequestingThread();

// Sets RequestingThread for the time of one call.
class RequesterScope {
  public:
    explicit RequesterScope(std::thread::id requester);
    ~RequesterScope();

  private:
    std::optional<std::thread::id> previous_;
};

// The harness's StartProgram: records the start and starts the program only when the test
// enabled it (success either way otherwise).
bool StartRecordedProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace zem::platform::headless
