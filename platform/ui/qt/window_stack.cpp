#include "platform/ui/qt/window_stack.h"

#include <algorithm>
#include <vector>

namespace zem::platform::qt {
namespace {

std::vector<QWidget*>& OpenWindows() {
    static std::vector<QWidget*> windows;
    return windows;
}

}  // namespace

void PushOpenWindow(QWidget* window) {
    OpenWindows().push_back(window);
}

void PopOpenWindow(QWidget* window) {
    auto& windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

void ForEachOpenWindow(const std::function<void(QWidget*)>& visit) {
    for (QWidget* window : OpenWindows()) visit(window);
}

QWidget* InnermostOpenWindow() {
    const auto& windows = OpenWindows();
    return windows.empty() ? nullptr : windows.back();
}

}  // namespace zem::platform::qt
