// The Qt side of a WindowHandle. From another thread each call becomes a posted event on the
// dialog window, in the application's one event queue, so calls arrive in the order they were
// made; on the window thread a call takes effect at once. Once the dialog has ended the
// channel is cut off and later calls do nothing.
#pragma once

#include <QEvent>

#include <mutex>

#include "platform/window_handle.h"

class QObject;

namespace zem::platform::qt {

// What the dialog does with a call; window thread only.
class ChannelTarget {
  public:
    virtual ~ChannelTarget() = default;
    virtual void DeliverMessage(unsigned message, WParam wParam, LParam lParam) = 0;
    virtual void DeliverShowItem(int controlId, bool show) = 0;
    virtual void DeliverEnableItem(int controlId, bool enable) = 0;
};

// One call in transit.
class ChannelEvent final : public QEvent {
  public:
    enum class Call { Message, ShowItem, EnableItem };
    ChannelEvent(Call call, unsigned message, WParam wParam, LParam lParam);
    static QEvent::Type EventType();
    void DeliverTo(ChannelTarget& target) const;

  private:
    Call call_;
    unsigned message_;
    WParam wParam_;
    LParam lParam_;
};

class QtWindowChannel final : public WindowChannel {
  public:
    // `receiver` gets the posted ChannelEvents and hands them to `target`.
    QtWindowChannel(QObject* receiver, ChannelTarget* target);

    void Post(unsigned message, WParam wParam, LParam lParam) override;
    void ShowItem(int controlId, bool show) override;
    void EnableItem(int controlId, bool enable) override;
    // Any thread: false once the dialog has ended.
    bool IsOpen() const override;

    // Window thread: from now on every call does nothing.
    void Disconnect();

  private:
    void Send(ChannelEvent::Call call, unsigned message, WParam wParam, LParam lParam);

    mutable std::mutex mutex_;
    QObject* receiver_;
    ChannelTarget* target_;
};

}  // namespace zem::platform::qt
