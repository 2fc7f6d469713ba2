// The window thread is the thread that made the QApplication. Work for it is queued as a
// posted event on the application object, in the one event queue that also carries every
// window's posted messages, so that both keep the order in which they were made.
#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/ui.h"

namespace zem::platform {
namespace {

// Wakes the waiting caller when the queued task has run, or when the queue dropped it
// (the application went away first), so that no worker waits for ever.
class Completion {
  public:
    void Finish() {
        std::lock_guard lock(mutex_);
        done_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

class FinishOnDestruction {
  public:
    explicit FinishOnDestruction(std::shared_ptr<Completion> completion)
        : completion_(std::move(completion)) {}
    ~FinishOnDestruction() { completion_->Finish(); }
    FinishOnDestruction(const FinishOnDestruction&) = delete;
    FinishOnDestruction& operator=(const FinishOnDestruction&) = delete;

  private:
    std::shared_ptr<Completion> completion_;
};

}  // namespace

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
    auto completion = std::make_shared<Completion>();
    auto guard = std::make_shared<FinishOnDestruction>(completion);
    // `task` outlives the call: the caller blocks below until the queue has run or dropped it.
    QMetaObject::invokeMethod(
        app, [guard, &task] { task(); }, Qt::QueuedConnection);
    guard.reset();
    completion->Wait();
}

}  // namespace zem::platform
