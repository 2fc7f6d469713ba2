#include "platform/qt/dialog_window.h"

#include <QCloseEvent>

#include "platform/qt/qt_window_channel.h"

namespace zem::platform::qt {

DialogWindow::DialogWindow(QWidget* owner, ChannelTarget& target, std::function<void()> onCancel)
    : QDialog(owner), target_(target), onCancel_(std::move(onCancel)) {}

bool DialogWindow::event(QEvent* event) {
    if (event->type() == ChannelEvent::EventType()) {
        static_cast<ChannelEvent*>(event)->DeliverTo(target_);
        return true;
    }
    return QDialog::event(event);
}

// The dialog decides: the close box asks for Cancel, which the program may answer or not.
void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    onCancel_();
}

void DialogWindow::reject() {
    onCancel_();
}

}  // namespace zem::platform::qt
