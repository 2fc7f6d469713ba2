// The top-level QDialog behind one modal run. It hands the window system's requests to its
// owner: Escape and the close box become the Cancel command, posted calls are delivered.
// Window thread only.
#pragma once

#include <QDialog>

#include <functional>

namespace zem::platform::qt {

class ChannelTarget;

class DialogWindow final : public QDialog {
  public:
    DialogWindow(QWidget* owner, ChannelTarget& target, std::function<void()> onCancel);

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  public:
    void reject() override;  // Escape

  private:
    ChannelTarget& target_;
    std::function<void()> onCancel_;
};

}  // namespace zem::platform::qt
