// The two promises of the window thread: what a worker shows runs on the window thread while
// the worker waits and the window keeps handling its messages, and calls from a worker
// arrive in the order they were made.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ui.h"
#include "platform/ui/qt/dialog_window.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"
#include "tests/platform/qt/qt_test_support.h"

namespace zem::platform {
namespace {

using test::ScriptedDialog;
using test::TestApplication;
using test::TopModalWidget;
using test::WhileModal;

constexpr unsigned kWorkerFinished = kWmUser + 9;
constexpr unsigned kProbe = kWmUser + 5;

bool Received(const ScriptedDialog& dialog, unsigned message) {
    for (const auto& m : dialog.messages)
        if (m.message == message) return true;
    return false;
}

// A worker blocks in `call` while the main window is open; a second worker changes the window
// while the first one waits. `whileOpen` sees the window `call` opened and closes it once the
// second worker's changes have arrived.
struct BlockingCallRun {
    std::function<void()> call;
    std::function<bool(QWidget* top)> isCallWindow;
    std::function<void(QWidget* top)> close;

    bool workerReturnedEarly = false;
    bool changesArrivedWhileOpen = false;
    bool windowOnUiThread = false;
    QWidget* ownerOfWindow = nullptr;
    QWidget* mainWindow = nullptr;

    void Run() {
        TestApplication();
        ScriptedDialog main(res::MainDialogTemplate());
        std::atomic<bool> workerReturned{false};
        std::thread worker, changer;
        main.onInit = [&](ScriptedDialog& d) {
            WindowHandle handle = d.Handle();
            mainWindow = d.Host()->Window();
            worker = std::thread([&, handle] {
                call();
                workerReturned = true;
                handle.Post(kWorkerFinished);
            });
            return true;
        };
        main.onMessage = [&](ScriptedDialog& d, unsigned message, WParam, LParam) {
            if (message == kWorkerFinished) d.EndDialog(kIdOk);
        };
        WhileModal([&] {
            QWidget* top = TopModalWidget();
            if (!top || top == mainWindow || !isCallWindow(top)) return false;
            if (!changer.joinable()) {
                WindowHandle handle = main.Handle();
                changer = std::thread([handle] {
                    handle.Post(kProbe, 11, -3);
                    handle.EnableItem(res::IDC_START_UPDATE, false);
                    handle.ShowItem(res::IDC_COUNTER_BAR, true);
                });
                return false;
            }
            if (!Received(main, kProbe) || main.IsItemEnabled(res::IDC_START_UPDATE) ||
                !main.IsItemVisible(res::IDC_COUNTER_BAR))
                return false;
            changesArrivedWhileOpen = true;
            workerReturnedEarly = workerReturned;
            windowOnUiThread = top->thread() == QApplication::instance()->thread();
            ownerOfWindow = top->parentWidget();
            close(top);
            return true;
        });
        EXPECT_EQ(kIdOk, main.DoModal());
        worker.join();
        if (changer.joinable()) changer.join();
    }
};

TEST(UiThreadTest, MessageBoxFromWorkerWaitsWhileWindowKeepsHandlingMessages) {
    int answer = 0;
    std::string title;
    BlockingCallRun run;
    run.call = [&] {
        answer = ShowMessageBox("Try registration again?", kMbYesNo | kMbIconQuestion);
    };
    run.isCallWindow = [](QWidget* top) { return qobject_cast<QMessageBox*>(top) != nullptr; };
    run.close = [&](QWidget* top) {
        auto* box = qobject_cast<QMessageBox*>(top);
        title = box->windowTitle().toStdString();
        box->button(QMessageBox::Yes)->click();
    };
    run.Run();

    EXPECT_TRUE(run.changesArrivedWhileOpen);
    EXPECT_FALSE(run.workerReturnedEarly);
    EXPECT_TRUE(run.windowOnUiThread);
    EXPECT_EQ(ModalThread::WindowThread, WhereModalsRun());  // what the screen says it does
    EXPECT_EQ(run.mainWindow, run.ownerOfWindow);
    EXPECT_EQ("ZEM", title);
    EXPECT_EQ(kIdYes, answer);
}

TEST(UiThreadTest, ModalDialogFromWorkerRunsOnUiThreadOwnedByTheWindow) {
    static const DialogTemplate kInner{
        .id = 900,
        .width = 120,
        .height = 40,
        .caption = "Inner",
        .controls = {{kIdOk, ControlKind::DefPushButton, "OK", 35, 20, 50, 14, kStyleTabStop}},
    };
    int result = 0;
    BlockingCallRun run;
    run.call = [&] {
        ScriptedDialog inner(kInner);
        result = inner.DoModal();
    };
    run.isCallWindow = [](QWidget* top) { return top->windowTitle() == QStringLiteral("Inner"); };
    run.close = [](QWidget* top) {
        top->findChild<QPushButton*>(QStringLiteral("control_1"))->click();
    };
    run.Run();

    EXPECT_TRUE(run.changesArrivedWhileOpen);
    EXPECT_FALSE(run.workerReturnedEarly);
    EXPECT_TRUE(run.windowOnUiThread);
    EXPECT_EQ(ModalThread::WindowThread, WhereModalsRun());  // what the screen says it does
    EXPECT_EQ(run.mainWindow, run.ownerOfWindow);
    EXPECT_EQ(kIdOk, result);
}

// Posts, control changes and queued tasks from one worker, interleaved: each must find every
// earlier one done.
TEST(UiThreadTest, CallsFromWorkerArriveInPostingOrder) {
    TestApplication();
    constexpr int kPosts = 3000;
    ScriptedDialog main(res::MainDialogTemplate());
    std::thread worker;
    int outOfOrder = 0;
    int enabledMismatch = 0;
    int tasksSeeingAllPosts = 0;
    main.onInit = [&](ScriptedDialog& d) {
        WindowHandle handle = d.Handle();
        worker = std::thread([&, handle] {
            for (int i = 0; i < kPosts; ++i) {
                handle.EnableItem(res::IDC_START_UPDATE, i % 2 == 0);
                handle.Post(kWmUser + 7, static_cast<WParam>(i), i % 2);
                if (i % 250 == 249) {
                    RunOnUiThread([&, i] {
                        if (main.messages.size() == static_cast<std::size_t>(i + 1))
                            ++tasksSeeingAllPosts;
                    });
                }
            }
            handle.Post(kWorkerFinished);
        });
        return true;
    };
    main.onMessage = [&](ScriptedDialog& d, unsigned message, WParam wParam, LParam lParam) {
        if (message == kWorkerFinished) {
            d.EndDialog(kIdOk);
            return;
        }
        if (wParam != main.messages.size() - 1) ++outOfOrder;
        if (d.IsItemEnabled(res::IDC_START_UPDATE) != (lParam == 0)) ++enabledMismatch;
    };
    EXPECT_EQ(kIdOk, main.DoModal());
    worker.join();

    EXPECT_EQ(static_cast<std::size_t>(kPosts + 1), main.messages.size());
    EXPECT_EQ(0, outOfOrder);
    EXPECT_EQ(0, enabledMismatch);
    EXPECT_EQ(kPosts / 250, tasksSeeingAllPosts);
}

TEST(UiThreadTest, CallsOnTheWindowThreadRunAtOnce) {
    TestApplication();
    EXPECT_TRUE(IsUiThread());
    bool ran = false;
    RunOnUiThread([&] { ran = true; });
    EXPECT_TRUE(ran);

    ScriptedDialog main(res::MainDialogTemplate());
    bool postedArrivedAtOnce = false, enabledAtOnce = false;
    int boxAnswer = 0;
    main.onInit = [&](ScriptedDialog& d) {
        d.Handle().Post(kProbe, 5, 6);
        postedArrivedAtOnce = d.messages.size() == 1 && d.messages[0].wParam == 5;
        d.Handle().EnableItem(res::IDC_EXIT, false);
        enabledAtOnce = !d.IsItemEnabled(res::IDC_EXIT);
        WhileModal([] {
            auto* box = qobject_cast<QMessageBox*>(TopModalWidget());
            if (!box) return false;
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        boxAnswer = ShowMessageBox("Update complete", kMbOk | kMbIconInformation);
        d.EndDialog(kIdCancel);
        return true;
    };
    EXPECT_EQ(kIdCancel, main.DoModal());
    EXPECT_TRUE(postedArrivedAtOnce);
    EXPECT_TRUE(enabledAtOnce);
    EXPECT_EQ(kIdOk, boxAnswer);
    bool workerIsUiThread = true;
    std::thread([&] { workerIsUiThread = IsUiThread(); }).join();
    EXPECT_FALSE(workerIsUiThread);
}

// A worker may hold the handle longer than the window lives: calls after EndDialog and after
// the window is gone do nothing (and must not touch freed memory).
TEST(UiThreadTest, HandleOutlivingItsDialogDoesNothing) {
    TestApplication();
    WindowHandle kept;
    {
        ScriptedDialog main(res::MainDialogTemplate());
        main.onInit = [&](ScriptedDialog& d) {
            kept = d.Handle();
            EXPECT_TRUE(kept.IsWindow());
            d.EndDialog(kIdOk);
            EXPECT_FALSE(kept.IsWindow());
            d.Handle().Post(kProbe);  // after EndDialog: dropped
            return true;
        };
        EXPECT_EQ(kIdOk, main.DoModal());
        EXPECT_TRUE(main.messages.empty());
    }
    std::thread([&] {
        kept.Post(kProbe);
        kept.ShowItem(res::IDC_COUNTER_BAR, true);
    }).join();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace zem::platform
