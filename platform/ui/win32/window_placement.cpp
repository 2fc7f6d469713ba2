#include "platform/ui/win32/window_placement.h"

#include <algorithm>

namespace zem::platform::win32::ui {
namespace {

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// The start of a span of `size` centred on [low, high], kept inside [areaLow, areaHigh].
LONG Centred(LONG low, LONG high, LONG size, LONG areaLow, LONG areaHigh) {
    const LONG start = low + (high - low - size) / 2;
    return std::max(areaLow, std::min(start, areaHigh - size));
}

}  // namespace

void CentreWindow(HWND window, HWND owner) {
    const bool overOwner = owner && IsWindowVisible(owner) && !IsIconic(owner);
    const RECT area = WorkAreaOf(overOwner ? owner : window);
    RECT around = area;
    if (overOwner) GetWindowRect(owner, &around);
    RECT own;
    GetWindowRect(window, &own);
    const LONG width = own.right - own.left;
    const LONG height = own.bottom - own.top;
    const LONG x = Centred(around.left, around.right, width, area.left, area.right);
    const LONG y = Centred(around.top, around.bottom, height, area.top, area.bottom);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace zem::platform::win32::ui
