// Fixtures for tests of the Qt implementation: the application object (offscreen in CI), a
// dialog whose handlers a test fills in, and waiting while the window thread keeps running.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui/qt/dialog_qt.h"
#include "tests/support/environment.h"

#include <QString>

class QApplication;
class QWidget;

namespace zem::test {

// Made on first use on the calling (main) thread, set up as the program sets up its own.
QApplication& TestApplication();

// Runs the window thread's events until `condition` holds or `timeout` passes.
bool ProcessEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Calls `step` on the window thread every few milliseconds while modal loops run, until it
// returns true. For acting on a window that a blocking call has opened. Past `timeout` the
// test fails and the open windows are closed, so that nothing hangs.
void WhileModal(const std::function<bool()>& step,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The widget of the modal window on top of the others, or null.
QWidget* TopModalWidget();

// A button's, check box's or label's caption, and whether it fits the room the control
// gives it (one line, in the control's font), so that the user sees it unclipped.
QString CaptionOf(QWidget* widget);
bool CaptionFits(QWidget* widget);

// A dialog whose handlers the test supplies; it records what reached it.
class ScriptedDialog : public platform::Dialog {
  public:
    using Dialog::Dialog;

    std::function<bool(ScriptedDialog&)> onInit;          // default: true
    std::function<void(ScriptedDialog&, int)> onCommand;  // default: the base class's
    std::function<void(ScriptedDialog&, unsigned, platform::WParam, platform::LParam)> onMessage;

    std::vector<int> commands;
    struct Message {
        unsigned message;
        platform::WParam wParam;
        platform::LParam lParam;
    };
    std::vector<Message> messages;

    platform::qt::QtDialogHost* Host() const { return host_; }
    void DefaultCommand(int id) { Dialog::OnCommand(id); }

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnMessage(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

  private:
    platform::qt::QtDialogHost* host_ = nullptr;
};

}  // namespace zem::test
