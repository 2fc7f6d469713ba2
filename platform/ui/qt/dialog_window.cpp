#include "platform/ui/qt/dialog_window.h"

#include <QCloseEvent>
#include <QWindow>

#include "platform/ui/qt/window_handle_qt.h"
#include "platform/ui/qt/window_stack.h"

namespace zem::platform::qt {
namespace {

// Each paint wakes the paint engine's helper threads; 40 a second is smooth to the eye.
constexpr int kRepaintIntervalMs = 25;

}  // namespace

DialogWindow::DialogWindow(QWidget* owner, ChannelTarget& target, std::function<void()> onCancel)
    : QDialog(owner), target_(target), onCancel_(std::move(onCancel)) {
    resumePainting_.setSingleShot(true);
    QObject::connect(&resumePainting_, &QTimer::timeout, this, [this] { PaintNow(); });
}

bool DialogWindow::event(QEvent* event) {
    if (event->type() == ChannelEvent::EventType()) {
        PaceRepaints();
        static_cast<ChannelEvent*>(event)->DeliverTo(target_);
        return true;
    }
    return QDialog::event(event);
}

// The first posted call after a quiet interval paints as usual; those that follow within the
// interval hold painting until it ends, and the window is then painted once for all of them.
// Not before the window is on the screen: its first paint, held, never reaches the screen, and
// a window whose job starts with it stayed black.
void DialogWindow::PaceRepaints() {
    if (paintingHeld_ || !windowHandle() || !windowHandle()->isExposed()) return;
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= kRepaintIntervalMs) {
        sincePaint_.start();
        return;
    }
    paintingHeld_ = true;
    setUpdatesEnabled(false);
    resumePainting_.start(kRepaintIntervalMs - static_cast<int>(sincePaint_.elapsed()));
}

void DialogWindow::PaintNow() {
    if (!paintingHeld_) return;
    resumePainting_.stop();
    paintingHeld_ = false;
    setUpdatesEnabled(true);  // repaints everything that changed meanwhile
    sincePaint_.start();
}

// The dialog decides: the close box asks for Cancel, which the program may answer or not.
void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    onCancel_();
}

void DialogWindow::reject() {
    onCancel_();
}

void PaintOpenWindowsNow() {
    ForEachOpenWindow([](QWidget* window) {
        if (auto* dialog = dynamic_cast<DialogWindow*>(window)) dialog->PaintNow();
    });
}

}  // namespace zem::platform::qt
