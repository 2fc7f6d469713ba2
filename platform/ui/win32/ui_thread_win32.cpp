#include "platform/ui/win32/ui_thread_win32.h"

#include <windows.h>

#include <atomic>

#include "platform/ui.h"

namespace zem::platform {
namespace win32::ui {
namespace {

constexpr UINT kRunTaskMessage = WM_APP + 0x3100;  // lParam: the task
constexpr wchar_t kTaskWindowClass[] = L"zem.window-thread";

std::atomic<DWORD> uiThreadId{0};
std::atomic<HWND> taskWindow{nullptr};

LRESULT CALLBACK TaskWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunTaskMessage) return DefWindowProcW(window, message, wParam, lParam);
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}

}  // namespace

void StartUiThread() {
    uiThreadId = GetCurrentThreadId();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TaskWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTaskWindowClass;
    RegisterClassW(&windowClass);
    taskWindow = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
}

void StopUiThread() {
    HWND window = taskWindow.exchange(nullptr);
    if (window) DestroyWindow(window);
    uiThreadId = 0;
}

}  // namespace win32::ui

ModalThread WhereModalsRun() {
    return ModalThread::CallerThread;
}

bool IsUiThread() {
    return win32::ui::uiThreadId == GetCurrentThreadId();
}

void RunOnUiThread(const std::function<void()>& task) {
    HWND window = win32::ui::taskWindow;
    // Without a window thread there is nobody to hand over to.
    if (!window || IsUiThread()) {
        task();
        return;
    }
    // A sent message waits until the window thread has run it, and returns at once when that
    // window has gone, so the caller never waits for ever.
    SendMessageW(window, win32::ui::kRunTaskMessage, 0, reinterpret_cast<LPARAM>(&task));
}

}  // namespace zem::platform
