// The window thread is the thread that made the QApplication. Work for it is queued as a
// posted event on the application object, in the one event queue that also carries every
// window's posted messages, so that both keep the order in which they were made.
#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/call_completion.h"
#include "platform/ui.h"

namespace zem::platform {
namespace {}  // namespace

ModalThread WhereModalsRun() {
    return ModalThread::WindowThread;
}

bool IsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& task) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no window thread to hand over to.
    if (!app || QThread::currentThread() == app->thread()) {
        task();
        return;
    }
    auto completion = std::make_shared<CallCompletion>();
    auto guard = std::make_shared<FinishOnDestruction>(completion);
    // `task` outlives the call: the caller blocks below until the queue has run or dropped it.
    QMetaObject::invokeMethod(
        app, [guard, &task] { task(); }, Qt::QueuedConnection);
    guard.reset();
    completion->Wait();
}

}  // namespace zem::platform
