// A handle to a dialog window that any thread may use. Every call is queued and carried out
// on the window's thread in the order it was made; a call made on the window's thread itself
// takes effect at once. After the window is gone the calls do nothing.
#pragma once

#include <memory>

#include "platform/window_types.h"

namespace zem::platform {

// What a UI implementation provides behind a handle.
class WindowChannel {
  public:
    virtual ~WindowChannel() = default;
    virtual void Post(unsigned message, WParam wParam, LParam lParam) = 0;
    virtual void ShowItem(int controlId, bool show) = 0;
    virtual void EnableItem(int controlId, bool enable) = 0;
    // Any thread: false once the window has ended. Lets a worker stop waiting for a window
    // that will never answer.
    virtual bool IsOpen() const { return true; }
};

class WindowHandle {
  public:
    WindowHandle() = default;
    explicit WindowHandle(std::shared_ptr<WindowChannel> channel) : channel_(std::move(channel)) {}

    // Any thread.
    void Post(unsigned message, WParam wParam = 0, LParam lParam = 0) const {
        if (channel_) channel_->Post(message, wParam, lParam);
    }
    void ShowItem(int controlId, bool show) const {
        if (channel_) channel_->ShowItem(controlId, show);
    }
    void EnableItem(int controlId, bool enable) const {
        if (channel_) channel_->EnableItem(controlId, enable);
    }
    explicit operator bool() const { return channel_ != nullptr; }
    // Any thread: the window still exists.
    bool IsWindow() const { return channel_ && channel_->IsOpen(); }

  private:
    std::shared_ptr<WindowChannel> channel_;
};

}  // namespace zem::platform
