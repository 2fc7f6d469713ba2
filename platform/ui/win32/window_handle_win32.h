// The Win32 side of a WindowHandle. From another thread each call becomes a message posted to
// the dialog window, so calls arrive in the order they were made; on the window's own thread a
// call takes effect at once. Once the dialog has ended the channel is cut off and later calls
// do nothing.
//
// The program's messages (WM_USER+n) travel as WM_APP+n: the dialog manager owns the first
// WM_USER numbers of a dialog (DM_GETDEFID, DM_SETDEFID, DM_REPOSITION), and a message it sends
// itself must never be taken for one of the program's.
#pragma once

#include <windows.h>

#include <mutex>

#include "platform/window_handle.h"

namespace zem::platform::win32::ui {

constexpr UINT kProgramMessageBase = WM_APP;
constexpr UINT kProgramMessageCount = 0x1000;
constexpr UINT kShowItemMessage = WM_APP + 0x3000;    // wParam id, lParam 1 show / 0 hide
constexpr UINT kEnableItemMessage = WM_APP + 0x3001;  // wParam id, lParam 1 enable / 0 disable

// The program's message as it travels, and back; 0 when it is not one of the program's.
UINT TravellingMessage(unsigned programMessage);
unsigned ProgramMessage(UINT travelling);

// What the dialog does with a call; window thread only.
class ChannelTarget {
  public:
    virtual ~ChannelTarget() = default;
    virtual void DeliverMessage(unsigned message, WParam wParam, LParam lParam) = 0;
    virtual void DeliverShowItem(int controlId, bool show) = 0;
    virtual void DeliverEnableItem(int controlId, bool enable) = 0;
};

class Win32WindowChannel final : public WindowChannel {
  public:
    Win32WindowChannel(HWND window, ChannelTarget* target);

    void Post(unsigned message, WParam wParam, LParam lParam) override;
    void ShowItem(int controlId, bool show) override;
    void EnableItem(int controlId, bool enable) override;
    bool IsOpen() const override;

    // Window thread: from now on every call does nothing.
    void Disconnect();

  private:
    // The target when the caller is the window's thread, else null.
    ChannelTarget* TargetOnWindowThread() const;
    void PostRaw(UINT message, WPARAM wParam, LPARAM lParam);

    mutable std::mutex mutex_;
    HWND window_;
    DWORD windowThread_;
    ChannelTarget* target_;
};

}  // namespace zem::platform::win32::ui
