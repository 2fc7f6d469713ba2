#include "platform/ui/win32/open_windows.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace zem::platform::win32::ui {
namespace {

// A worker's dialog sits on top of the main window of the window thread.
struct OpenWindows {
    std::mutex mutex;
    std::vector<HWND> windows;
};

OpenWindows& Open() {
    static OpenWindows open;
    return open;
}

}  // namespace

void PushOpenWindow(HWND window) {
    std::lock_guard lock(Open().mutex);
    Open().windows.push_back(window);
}

void PopOpenWindow(HWND window) {
    std::lock_guard lock(Open().mutex);
    auto& windows = Open().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

HWND InnermostOpenWindow() {
    std::lock_guard lock(Open().mutex);
    return Open().windows.empty() ? nullptr : Open().windows.back();
}

}  // namespace zem::platform::win32::ui
