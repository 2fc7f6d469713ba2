#include "platform/ui/win32/window_handle_win32.h"

namespace zem::platform::win32::ui {

UINT TravellingMessage(unsigned programMessage) {
    if (programMessage < WM_USER || programMessage - WM_USER >= kProgramMessageCount) return 0;
    return kProgramMessageBase + (programMessage - WM_USER);
}

unsigned ProgramMessage(UINT travelling) {
    if (travelling < kProgramMessageBase ||
        travelling - kProgramMessageBase >= kProgramMessageCount)
        return 0;
    return WM_USER + (travelling - kProgramMessageBase);
}

Win32WindowChannel::Win32WindowChannel(HWND window, ChannelTarget* target)
    : window_(window), windowThread_(GetWindowThreadProcessId(window, nullptr)), target_(target) {}

ChannelTarget* Win32WindowChannel::TargetOnWindowThread() const {
    if (GetCurrentThreadId() != windowThread_) return nullptr;
    // Only the window thread disconnects, so the target stays valid while it is used here.
    std::lock_guard lock(mutex_);
    return target_;
}

void Win32WindowChannel::PostRaw(UINT message, WPARAM wParam, LPARAM lParam) {
    // Held while posting, so that the window cannot go away between the check and the post.
    std::lock_guard lock(mutex_);
    if (window_) PostMessageW(window_, message, wParam, lParam);
}

void Win32WindowChannel::Post(unsigned message, WParam wParam, LParam lParam) {
    const UINT travelling = TravellingMessage(message);
    if (travelling == 0) return;  // the program posts only its own messages
    if (GetCurrentThreadId() == windowThread_) {
        if (ChannelTarget* target = TargetOnWindowThread())
            target->DeliverMessage(message, wParam, lParam);
        return;
    }
    PostRaw(travelling, wParam, lParam);
}

void Win32WindowChannel::ShowItem(int controlId, bool show) {
    if (GetCurrentThreadId() == windowThread_) {
        if (ChannelTarget* target = TargetOnWindowThread())
            target->DeliverShowItem(controlId, show);
        return;
    }
    PostRaw(kShowItemMessage, static_cast<WPARAM>(controlId), show ? 1 : 0);
}

void Win32WindowChannel::EnableItem(int controlId, bool enable) {
    if (GetCurrentThreadId() == windowThread_) {
        if (ChannelTarget* target = TargetOnWindowThread())
            target->DeliverEnableItem(controlId, enable);
        return;
    }
    PostRaw(kEnableItemMessage, static_cast<WPARAM>(controlId), enable ? 1 : 0);
}

bool Win32WindowChannel::IsOpen() const {
    std::lock_guard lock(mutex_);
    return target_ != nullptr;
}

void Win32WindowChannel::Disconnect() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
    target_ = nullptr;
}

}  // namespace zem::platform::win32::ui
