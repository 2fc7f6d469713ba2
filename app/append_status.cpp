#include "app/append_status.h"

#include <mutex>

#include "app/window_messages.h"
#include "platform/ui.h"

namespace zem::app {
namespace {

// The window the worker's status lines go to: the one of the latest AppendStatus.
std::mutex statusWindowMutex;
platform::WindowHandle& StatusWindow() {
    static auto* window = new platform::WindowHandle;
    return *window;
}

}  // namespace

void AppendStatus(const WorkerJob& job, std::string_view text) {
    AppendStatus(job.hWnd, text);
}

void AppendStatus(const platform::WindowHandle& window, std::string_view text) {
    ProgressBoard& board = GetProgressBoard();
    board.statusText += text;
    {
        std::lock_guard lock(statusWindowMutex);
        StatusWindow() = window;
    }
    PostCoalesced(window, board.statusHandOff, WM_STATUS_UPDATE);
}

void PostCoalesced(const platform::WindowHandle& window, PostedFlag& flag, unsigned message) {
    if (!flag.Raise()) return;
    window.Post(message);
    // Nobody will handle it, and a later window must still get its posts.
    if (!window.IsWindow()) flag.Clear();
}

void ShowQueuedStatus() {
    if (platform::IsUiThread()) return;
    ProgressBoard& board = GetProgressBoard();
    if (board.statusText.AllTaken()) return;
    platform::WindowHandle window;
    {
        std::lock_guard lock(statusWindowMutex);
        window = StatusWindow();
    }
    PostCoalesced(window, board.statusHandOff, WM_STATUS_UPDATE);
    board.statusText.WaitTaken(window);
}

}  // namespace zem::app
