// platform/ui.h without a screen: calls from other threads run on the window thread while the
// caller waits; boxes and dialogs are answered from the test's script and recorded.
#include <condition_variable>
#include <mutex>

#include "platform/call_completion.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/ui/headless/ui_state.h"

namespace zem::platform {
namespace {

using headless::UiState;

}  // namespace

ModalThread WhereModalsRun() {
    return ModalThread::WindowThread;
}

bool IsUiThread() {
    return UiState::Get().IsWindowThread();
}

void RunOnUiThread(const std::function<void()>& task) {
    UiState& ui = UiState::Get();
    const std::thread::id caller = std::this_thread::get_id();
    if (ui.IsWindowThread() || !ui.HasWindowThread()) {
        headless::RequesterScope scope(caller);
        task();
        return;
    }
    auto completion = std::make_shared<CallCompletion>();
    auto guard = std::make_shared<FinishOnDestruction>(completion);
    // `task` outlives the call: this thread waits below until it has run or was dropped.
    const bool queued = ui.Post([guard, &task, caller] {
        headless::RequesterScope scope(caller);
        task();
    });
    guard.reset();
    if (!queued) {
        task();
        return;
    }
    completion->Wait();
}

int ShowMessageBox(const std::string& text, unsigned flags) {
    const std::thread::id caller = std::this_thread::get_id();
    // What a box gives when the window thread went away before it was answered.
    int answer = (flags & kMbButtonMask) == kMbYesNo ? kIdNo : kIdOk;
    RunOnUiThread([&] { answer = UiState::Get().AnswerMessageBox(text, flags, caller); });
    return answer;
}

std::string UserDocumentsFolder() {
    // A folder of the test's own: the tests only see that the dialog is asked to open there.
    return "headless-documents";
}

std::optional<std::string> ShowSaveDialog(const SaveFileRequest& request) {
    const std::thread::id caller = std::this_thread::get_id();
    std::optional<std::string> answer;
    RunOnUiThread([&] { answer = UiState::Get().AnswerSaveDialog(request, caller); });
    return answer;
}

bool ShellOpen(const std::string& target) {
    return UiState::Get().RecordShellOpen(target, std::this_thread::get_id());
}

namespace headless {

bool StartRecordedProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const auto [index, start] =
        UiState::Get().RecordProgramStart({program, arguments, CurrentDirectory(), 0});
    if (!start) return true;
    const std::string path = AbsoluteProgramPath(program);
    if (FileSize64(path) < 0) return false;
    const pid_t pid = SpawnChild(path, arguments);
    UiState::Get().SetStartedPid(index, pid);
    return pid != 0;
}

}  // namespace headless

}  // namespace zem::platform
