#include "platform/ui/qt/window_handle_qt.h"

#include <QCoreApplication>
#include <QObject>

#include "platform/ui.h"

namespace zem::platform::qt {

ChannelEvent::ChannelEvent(Call call, unsigned message, WParam wParam, LParam lParam)
    : QEvent(EventType()), call_(call), message_(message), wParam_(wParam), lParam_(lParam) {}

QEvent::Type ChannelEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void ChannelEvent::DeliverTo(ChannelTarget& target) const {
    switch (call_) {
        case Call::Message:
            target.DeliverMessage(message_, wParam_, lParam_);
            break;
        case Call::ShowItem:
            target.DeliverShowItem(static_cast<int>(wParam_), lParam_ != 0);
            break;
        case Call::EnableItem:
            target.DeliverEnableItem(static_cast<int>(wParam_), lParam_ != 0);
            break;
    }
}

QtWindowChannel::QtWindowChannel(QObject* receiver, ChannelTarget* target)
    : receiver_(receiver), target_(target) {}

void QtWindowChannel::Post(unsigned message, WParam wParam, LParam lParam) {
    Send(ChannelEvent::Call::Message, message, wParam, lParam);
}

void QtWindowChannel::ShowItem(int controlId, bool show) {
    Send(ChannelEvent::Call::ShowItem, 0, static_cast<WParam>(controlId), show ? 1 : 0);
}

void QtWindowChannel::EnableItem(int controlId, bool enable) {
    Send(ChannelEvent::Call::EnableItem, 0, static_cast<WParam>(controlId), enable ? 1 : 0);
}

bool QtWindowChannel::IsOpen() const {
    std::lock_guard lock(mutex_);
    return target_ != nullptr;
}

void QtWindowChannel::Disconnect() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
    target_ = nullptr;
}

void QtWindowChannel::Send(ChannelEvent::Call call, unsigned message, WParam wParam,
                           LParam lParam) {
    if (IsUiThread()) {
        // Only the window thread disconnects, so the target stays valid while it is used here.
        ChannelTarget* target;
        {
            std::lock_guard lock(mutex_);
            target = target_;
        }
        if (target) ChannelEvent(call, message, wParam, lParam).DeliverTo(*target);
        return;
    }
    // Held while posting, so that the window cannot go away between the check and the post.
    std::lock_guard lock(mutex_);
    if (receiver_)
        QCoreApplication::postEvent(receiver_, new ChannelEvent(call, message, wParam, lParam));
}

}  // namespace zem::platform::qt
