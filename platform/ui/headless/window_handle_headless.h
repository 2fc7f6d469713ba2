// The headless side of a WindowHandle. On the window thread a call takes effect at once;
// from any other thread it waits in the window thread's queue. After the dialog has ended
// every call does nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/window_handle.h"

namespace zem::platform::headless {

class HeadlessDialogHost;

class HeadlessChannel final : public WindowChannel,
                              public std::enable_shared_from_this<HeadlessChannel> {
  public:
    explicit HeadlessChannel(HeadlessDialogHost* host) : host_(host) {}

    void Post(unsigned message, WParam wParam, LParam lParam) override;
    void ShowItem(int controlId, bool show) override;
    void EnableItem(int controlId, bool enable) override;
    bool IsOpen() const override { return host_.load() != nullptr; }

    // Window thread: the dialog has ended.
    void Disconnect() { host_.store(nullptr); }

  private:
    void Send(std::function<void(HeadlessDialogHost& host)> call);

    // Cleared only on the window thread, where queued calls also run: a call that finds it
    // set may use the host.
    std::atomic<HeadlessDialogHost*> host_;
};

}  // namespace zem::platform::headless
