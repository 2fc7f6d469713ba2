#include "platform/ui/headless/ui_state.h"

namespace zem::platform::headless {
namespace {

// As the system dialogs do: a typed name without an extension gets the default one.
std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    if (extension.empty()) return path;
    std::size_t name = path.find_last_of("/\\");
    name = name == std::string::npos ? 0 : name + 1;
    if (path.find('.', name) != std::string::npos || name == path.size()) return path;
    return path + "." + extension;
}

thread_local std::optional<std::thread::id> t_requester;

int DefaultAnswer(unsigned flags) {
    return (flags & kMbButtonMask) == kMbYesNo ? kIdNo : kIdOk;
}

}  // namespace

std::thread::id RequestingThread() {
    return t_requester.value_or(std::this_thread::get_id());
}

RequesterScope::RequesterScope(std::thread::id requester) : previous_(t_requester) {
    t_requester = requester;
}

RequesterScope::~RequesterScope() {
    t_requester = previous_;
}

UiState& UiState::Get() {
    // Never destroyed: a worker may still post while the process ends.
    static UiState* state = new UiState;
    return *state;
}

void UiState::Attach(std::thread::id windowThread) {
    std::lock_guard lock(mutex_);
    windowThread_ = windowThread;
    script_ = Script{};
    records_ = Records{};
}

void UiState::Detach() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        windowThread_.reset();
        dropped.swap(calls_);
    }
    // Destroyed outside the lock: a dropped call releases the caller waiting for it.
    dropped.clear();
}

bool UiState::HasWindowThread() const {
    std::lock_guard lock(mutex_);
    return windowThread_.has_value();
}

bool UiState::IsWindowThread() const {
    std::lock_guard lock(mutex_);
    return windowThread_ == std::this_thread::get_id();
}

bool UiState::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        if (!windowThread_) return false;
        calls_.push_back(std::move(call));
    }
    queued_.notify_all();
    return true;
}

bool UiState::RunNext() {
    std::function<void()> call;
    {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) return false;
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    call();
    return true;
}

std::size_t UiState::Pending() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
}

void UiState::WaitForCall(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    queued_.wait_until(lock, until, [this] { return !calls_.empty(); });
}

int UiState::AnswerMessageBox(const std::string& text, unsigned flags, std::thread::id caller) {
    std::lock_guard lock(mutex_);
    int answer = DefaultAnswer(flags);
    if (!script_.messageBoxAnswers.empty()) {
        answer = script_.messageBoxAnswers.front();
        script_.messageBoxAnswers.pop_front();
    }
    records_.messageBoxes.push_back({text, flags, caller, answer});
    return answer;
}

std::optional<std::string> UiState::AnswerSaveDialog(const SaveFileRequest& request,
                                                     std::thread::id caller) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> answer;
    if (!script_.saveAnswers.empty()) {
        answer = script_.saveAnswers.front();
        script_.saveAnswers.pop_front();
    }
    if (answer) *answer = WithDefaultExtension(*answer, request.defaultExtension);
    records_.saveDialogs.push_back({request, caller, answer});
    return answer;
}

bool UiState::RecordShellOpen(const std::string& target, std::thread::id caller) {
    std::lock_guard lock(mutex_);
    records_.shellOpens.push_back({target, caller});
    return script_.shellOpenResult;
}

std::pair<std::size_t, bool> UiState::RecordProgramStart(const ProgramStartRecord& start) {
    std::lock_guard lock(mutex_);
    records_.programStarts.push_back(start);
    return {records_.programStarts.size() - 1, script_.startPrograms};
}

void UiState::SetStartedPid(std::size_t index, pid_t pid) {
    std::lock_guard lock(mutex_);
    if (index < records_.programStarts.size()) records_.programStarts[index].pid = pid;
}

void UiState::RecordModalRun(const ModalRunRecord& run) {
    std::lock_guard lock(mutex_);
    records_.modalRuns.push_back(run);
}

ModalScript UiState::ScriptFor(int templateId) const {
    std::lock_guard lock(mutex_);
    auto it = script_.modal.find(templateId);
    return it == script_.modal.end() ? ModalScript() : it->second;
}

}  // namespace zem::platform::headless
