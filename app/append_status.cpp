#include "app/append_status.h"

#include "app/window_messages.h"

namespace zem::app {

void AppendStatus(const WorkerJob& job, std::string_view text) {
    ProgressBoard& board = GetProgressBoard();
    board.statusText += text;
    PostWithHandOff(job.hWnd, board.statusHandOff, WM_STATUS_UPDATE);
}

void PostWithHandOff(const platform::WindowHandle& window, HandOffFlag& flag, unsigned message) {
    flag.Raise();
    window.Post(message);
    flag.WaitCleared(window);
}

}  // namespace zem::app
